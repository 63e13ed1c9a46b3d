/*
 * Holds the single table that links each fuzz entry name to the function that runs it. FuzzEntries
 * hands out the whole table and FindFuzzEntry picks one entry from it, so an entry added to the
 * table is both listed and findable.
 */
#include "FuzzEntries.h"

#include <cstring>
#include <iterator>

namespace {

constexpr FuzzEntry kEntries[] = {
    {"text_markers", &FuzzTextMarkers},
    {"text_decoding", &FuzzTextDecoding},
    {"protected_text", &FuzzProtectedText},
    {"url_unescape", &FuzzUrlUnescape},
    {"clean_file_name", &FuzzCleanFileName},
    {"xiangce_home_page", &FuzzXiangceHomePage},
    {"xiangce_album_page", &FuzzXiangceAlbumPage},
    {"tieba_album_page", &FuzzTiebaAlbumPage},
    {"tieba_post_page", &FuzzTiebaPostPage},
    {"xiangce_picture_page", &FuzzXiangcePicturePage},
    {"tieba_picture_page", &FuzzTiebaPicturePage},
    {"tieba_guide_page", &FuzzTiebaGuidePage},
    {"header_fields", &FuzzHeaderFields},
    {"body_decoder", &FuzzBodyDecoder},
    {"load_settings", &FuzzLoadSettings},
    {"extension_settings", &FuzzExtensionSettings},
    {"picture_naming", &FuzzPictureNaming},
    {"content_range", &FuzzContentRange},
    {"retry_after", &FuzzRetryAfter},
    {"cookie_merge", &FuzzCookieMerge},
    {"aria2_reply", &FuzzAria2Reply},
};

}  // namespace

std::span<const FuzzEntry> FuzzEntries() {
    return kEntries;
}

const FuzzEntry* FindFuzzEntry(const char* name) {
    for (const FuzzEntry& entry : kEntries) {
        // The comparison is exact and case-sensitive, and name must be a null-terminated string;
        // the first matching entry in table order is returned.
        if (std::strcmp(entry.name, name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}
