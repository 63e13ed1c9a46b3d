// Fuzz entries of the text module.

#include "FuzzEntries.h"
#include "FuzzInput.h"

#include "text/StringCtrl.h"

#include <QStringList>

namespace {

// Where the flag byte has this bit, texts are taken as raw UTF-16 units rather than decoded from
// UTF-8, as the choice in FuzzTextDecoding shows.
constexpr uint8_t kUnitsBit = 0x80;  // texts of the input are raw UTF-16 units

bool HasNul(const QString& text) {
    return text.contains(QChar(0));
}

// What no cleaned name may hold.
bool HasForbiddenCharacter(const QString& text) {
    // Line breaks, tab and 0x0007 are rejected, along with the characters Windows refuses in file
    // names.
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\r':
            case u'\n':
            case u'\t':
            case u'\\':
            case u'/':
            case u':':
            case u'*':
            case u'?':
            case u'"':
            case u'<':
            case u'>':
            case u'|':
            case 0x0007:
                return true;
            default:
                break;
        }
    }
    return false;
}

// ReplaceList without its cap, pair by pair, as long as no pair would make the text longer than
// the limit; false (and the text half done) once one would.
bool ReplaceListBelow(QString& text, const QString& oldList, const QString& newList,
                      qsizetype limit) {
    const QChar bar = QLatin1Char('|');
    // When the two lists hold different numbers of bars, each whole list is one item. For example,
    // "a|b" with "x" replaces "a|b" by "x", while "a|b" with "x|y" replaces a by x, then b by y.
    QStringList oldItems{oldList};
    QStringList newItems{newList};
    if (oldList.count(bar) == newList.count(bar)) {
        oldItems = oldList.split(bar);
        newItems = newList.split(bar);
    }
    for (qsizetype i = 0; i < oldItems.size(); ++i) {
        const QString& before = oldItems[i];
        // An empty item is skipped, since replacing an empty string would insert at every
        // position.
        if (before.isEmpty()) {
            continue;
        }
        // The new size is worked out before replacing. For example, text "aaa" with "a" going to
        // "bb" gives 3 + 3 × (2 − 1) = 6.
        const qsizetype grown =
            text.size() + CountOccurrences(text, before) * (newItems[i].size() - before.size());
        if (grown > limit) {
            return false;
        }
        text.replace(before, newItems[i]);
    }
    return true;
}

}  // namespace

void FuzzTextMarkers(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    // Bits 0–1 pick the ExtractBetween mode, bit 2 the SkipPast flag, and kUnitsBit picks the text
    // form; the three texts follow in order.
    const uint8_t flags = in.Byte();
    const bool units = flags & kUnitsBit;
    const QString text = in.Text(units);
    const QString first = in.Text(units);
    const QString second = in.Text(units);

    {
        QString rest = text;
        const QString value = ExtractBetween(rest, first, second, flags & 3);
        // Whatever is extracted comes from the text, and what is left is always a suffix of it.
        FUZZ_CHECK(text.contains(value));
        FUZZ_CHECK(text.endsWith(rest));
    }
    {
        QString rest = text;
        const qsizetype at = SkipPast(rest, first, flags & 4);
        // A negative position means no match, so rest must be untouched.
        FUZZ_CHECK(at < 0 ? rest == text : text.endsWith(rest));
        FUZZ_CHECK(at < 0 || text.mid(at).startsWith(first));
    }
    {
        QString head = text;
        const qsizetype at = CutAt(head, first);
        FUZZ_CHECK(text.startsWith(head));
        // CutAt keeps a prefix whose length is the marker's position, or the whole text when there
        // is no marker.
        FUZZ_CHECK(at < 0 ? head == text : head.size() == at);
    }
    const qsizetype count = CountOccurrences(text, first);
    // For a non-empty marker, this holds only if counted occurrences never overlap.
    FUZZ_CHECK(count == 0 || count * first.size() <= text.size());
    QStringList pieces;
    const qsizetype splits = SplitByMarker(text, first, pieces);
    // Splitting must agree with counting. When a split happens, the pieces rejoin to the text;
    // with no split the list stays empty rather than holding the text.
    FUZZ_CHECK(splits == count);
    if (splits > 0) {
        FUZZ_CHECK(pieces.size() == splits + 1);
        FUZZ_CHECK(pieces.join(first) == text);
    } else {
        FUZZ_CHECK(pieces.isEmpty());
    }
    QString replaced = text;
    ReplaceList(replaced, first, second);
    // The text never grows past the cap, and below it the result is plain replace-all's.
    const qsizetype limit = qMax(kReplaceListMaxLength, text.size());
    FUZZ_CHECK(replaced.size() <= limit);
    QString plain = text;
    // Equality is required only when no step went over the limit; past that point, capped and
    // uncapped results may differ.
    if (ReplaceListBelow(plain, first, second, limit)) {
        FUZZ_CHECK(replaced == plain);
    }
}

void FuzzTextDecoding(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const QByteArray bytes = in.Rest();
    const QString text = flags & kUnitsBit ? UnitsText(bytes) : QString::fromUtf8(bytes);

    QString decoded = text;
    DecodeHtmlEntities(decoded);
    // Decoding entities and escapes never makes the text longer, and unescaping produces a NUL
    // only if the input already had one.
    FUZZ_CHECK(decoded.size() <= text.size());
    const QString unescaped = UnescapeUnicode(text);
    FUZZ_CHECK(unescaped.size() <= text.size());
    FUZZ_CHECK(HasNul(text) || !HasNul(unescaped));

    for (const int codePage :
         {int{CP_ANSI}, int{CP_GBK}, int{CP_BIG5}, int{CP_EUC_KR}, int{CP_UTF8}, 1252}) {
        const QString wide = BytesToWide(bytes, codePage);
        FUZZ_CHECK(!HasNul(wide));
        // Each byte yields at most one UTF-16 unit, whatever the code page.
        FUZZ_CHECK(wide.size() <= bytes.size());
    }
    const QByteArray gbk = WideToGbk(text);
    FUZZ_CHECK(!gbk.contains('\0'));
    // GBK uses at most two bytes per unit.
    FUZZ_CHECK(gbk.size() <= text.size() * 2);
    const QString ansi = AnsiToWide(bytes.constData());  // QByteArray data ends with a zero
    FUZZ_CHECK(!HasNul(ansi));
    // The result is unchecked; the call runs only for what the input does to it.
    IsUtf8Text(bytes);
    FUZZ_CHECK(PercentDecodeBytes(bytes).size() <= bytes.size());

    // Up to eight leading bytes are read big-endian. For example, bytes 01 02 give 0x0102 = 258.
    qint64 second = 0;
    for (int i = 0; i < 8 && i < bytes.size(); ++i) {
        second = second << 8 | static_cast<unsigned char>(bytes[i]);
    }
    const QString token = MakeRandomTokenForSecond(second);
    FUZZ_CHECK(token.size() == 19 && token.endsWith(QLatin1Char('\n')));
}

void FuzzProtectedText(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const bool units = in.Byte() & kUnitsBit;
    const QString key = in.Text(units);
    const QString input = in.RestText(units);

    // Damaged or foreign input decodes to something; whatever it gives survives a round trip in
    // the form its GBK bytes give.
    const QString plain = DecodeProtectedText(input, key);
    const QString encoded = EncodeProtectedText(plain, key);
    // The encoded form is uppercase hex, two digits per byte, so its length is even.
    for (const QChar c : encoded) {
        FUZZ_CHECK((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
    }
    FUZZ_CHECK(encoded.size() % 2 == 0);
    FUZZ_CHECK(DecodeProtectedText(encoded, key) == BytesToWide(WideToGbk(plain), CP_GBK));
    // A text of the program's own survives as its GBK form.
    FUZZ_CHECK(DecodeProtectedText(EncodeProtectedText(input, key), key) ==
                   BytesToWide(WideToGbk(input), CP_GBK) ||
               WideToGbk(key).isEmpty());
}

void FuzzUrlUnescape(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const QString text = in.RestText(in.Byte() & kUnitsBit);
    // Neither unescaping mode may give more characters than the input has GBK bytes.
    const qsizetype gbkBytes = WideToGbk(text).size();
    for (const bool asUtf8 : {true, false}) {
        const QString plain = UrlUnescape(text, asUtf8);
        FUZZ_CHECK(!HasNul(plain));
        FUZZ_CHECK(plain.size() <= gbkBytes);
    }
}

void FuzzCleanFileName(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    // Bit 0 replaces the byte's number with 0xFFFF, and bit 1 turns on the fallback for names that
    // clean to nothing.
    unsigned fallbackNumber = in.Byte();
    if (flags & 1) {
        fallbackNumber = 0xFFFF;  // the time-stamp fallback
    }
    const bool useFallback = flags & 2;
    QString name = in.RestText(flags & kUnitsBit);
    CleanFileName(name, fallbackNumber, useFallback);

    FUZZ_CHECK(!HasForbiddenCharacter(name));
    FUZZ_CHECK(name == name.trimmed());
    // Cleaned names are trimmed and never begin or end with a dot; with the fallback on, they are
    // also never empty and stay under 1000 units.
    FUZZ_CHECK(!name.startsWith(QLatin1Char('.')) && !name.endsWith(QLatin1Char('.')));
    if (useFallback) {
        FUZZ_CHECK(!name.isEmpty() && name.size() < 1000);
    }
}
