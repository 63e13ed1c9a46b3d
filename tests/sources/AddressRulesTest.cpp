// Recognition of the service from an address and the Baidu address rules.

#include "sources/PageFetch.h"
#include "sources/ServiceAddress.h"
#include "sources/SourceKinds.h"

#include <gtest/gtest.h>

namespace {

TEST(SourceKinds, SixteenKindsWithTheirFragments) {
    ASSERT_EQ(SourceKinds().size(), kSourceKindCount);
    EXPECT_EQ(SubKindTexts(), (QStringList{QStringLiteral("QQ空间相册"), QStringLiteral("QQ群相册"),
                                           QStringLiteral("腾讯微博相册")}));
}

TEST(SourceKinds, RecognizesAddresses) {
    struct Case {
        const char* address;
        int current;
        int kind;
    };
    // Each case gives the kind already chosen and the expected result; an address that matches no
    // fragment returns the current kind unchanged, as 7 stays 7 for the last case.
    const Case cases[] = {
        {"http://tieba.baidu.com/photo/g?kw=abc", 5, 1},
        {"https://tieba.baidu.com/photo/g?kw=abc", 5, 1},          // the secure scheme counts too
        {"tieba.baidu.com/photo/g?kw=abc", 5, 5},                  // no scheme: nothing changes
        {"baidu.com/ http://", 5, 5},                              // fragment at position 0 only
        {"http://user.qzone.qq.com/123 http://baidu.com/", 3, 0},  // table order wins
        {"http://weibo.com/u/1", 0, 4},
        {"http://photo.sina.com.cn/x", 0, 4},
        {"http://detail.1688.com", 0, 11},
        {"http://www.pconline.com.cn", 0, 14},
        {"http://example.org/", 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecognizeSourceKind(QString::fromUtf8(c.address), c.current), c.kind)
            << c.address;
    }
    // These indices follow the order of SubKindTexts checked above.
    EXPECT_EQ(RecognizeSubKind(QStringLiteral("http://t.qq.com/someone")), 2);
    EXPECT_EQ(RecognizeSubKind(QStringLiteral("http://qun.qq.com/group")), 1);
    EXPECT_EQ(RecognizeSubKind(QStringLiteral("http://user.qzone.qq.com/1")), 0);
}

TEST(BaiduAddress, ClassifiesEachForm) {
    struct Case {
        const char* address;
        BaiduAddressKind kind;
        const char* argument;
        const char* forum;
    };
    // For a forum, `argument` and `forumName` are the kw value cut at '&', '#' or '/', with
    // percent escapes kept. For a post, `argument` is the whole address. For an album user,
    // `forumName` stays empty.
    const Case cases[] = {
        {"http://tieba.baidu.com/photo/g?kw=abc&ie=utf-8", BaiduAddressKind::TiebaForum, "abc",
         "abc"},
        {"http://tieba.baidu.com/f?kw=abc#top", BaiduAddressKind::TiebaForum, "abc", "abc"},
        {"http://tieba.baidu.com/photo/g?kw=%E4%B8%AD/list", BaiduAddressKind::TiebaForum,
         "%E4%B8%AD", "%E4%B8%AD"},
        {"http://tieba.baidu.com/photo/p?kw=abc&tid=7", BaiduAddressKind::TiebaPost,
         "http://tieba.baidu.com/photo/p?kw=abc&tid=7", "abc"},
        {"http://xiangce.baidu.com/u/someone?from=x", BaiduAddressKind::XiangceUser, "someone", ""},
        {"http://xiangce.baidu.com/picture/detail/42", BaiduAddressKind::NeedsProfilePage,
         "http://xiangce.baidu.com/picture/detail/42", ""},
    };
    for (const Case& c : cases) {
        // All three fields are compared for every case, so a kind that is right with a wrong
        // argument still fails.
        const BaiduAddress result = ClassifyBaiduAddress(QString::fromUtf8(c.address));
        EXPECT_EQ(result.kind, c.kind) << c.address;
        EXPECT_EQ(result.argument, QString::fromUtf8(c.argument)) << c.address;
        EXPECT_EQ(result.forumName, QString::fromUtf8(c.forum)) << c.address;
    }
}

// The same text arrives once as six UTF-8 escape bytes and once as four GBK escape bytes; text
// without escapes comes back as it is.
TEST(BaiduAddress, ForumNameDecodesUtf8OrGbk) {
    EXPECT_EQ(DecodeForumName(QStringLiteral("%E4%B8%AD%E6%96%87")), QStringLiteral("中文"));
    EXPECT_EQ(DecodeForumName(QStringLiteral("%D6%D0%CE%C4")), QStringLiteral("中文"));
    EXPECT_EQ(DecodeForumName(QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST(BaiduAddress, UserNameFromProfileText) {
    // The name is the text after "u/" up to '?' or '#'; without "u/" it starts at the beginning.
    EXPECT_EQ(XiangceUserFromText(QStringLiteral("u/name?x=1")), QStringLiteral("name"));
    EXPECT_EQ(XiangceUserFromText(QStringLiteral("name#frag")), QStringLiteral("name"));
}

// The album service and the forum are asked over https whatever scheme the user typed; the
// rest of the address stays byte for byte, and other hosts keep their scheme.
TEST(ServiceAddress, ServiceHostsAreAskedOverHttps) {
    // Only an exact service host with no user part and no port, or port 80 (which is dropped), is
    // rewritten to https. The scheme is matched without regard to case, while the host keeps its
    // case. Lookalike hosts, a service name inside the path, and port 8080 all stay as typed.
    struct Case {
        const char* address;
        const char* request;
    };
    const Case cases[] = {
        {"http://tieba.baidu.com/photo/p?kw=%E4%B8%AD&tid=9",
         "https://tieba.baidu.com/photo/p?kw=%E4%B8%AD&tid=9"},
        {"HTTP://Tieba.Baidu.COM/photo/g?kw=a", "https://Tieba.Baidu.COM/photo/g?kw=a"},
        {"http://xiangce.baidu.com/u/demo?from=home", "https://xiangce.baidu.com/u/demo?from=home"},
        {"http://xiangce.baidu.com:80/u/demo", "https://xiangce.baidu.com/u/demo"},
        {"http://xiangce.baidu.com", "https://xiangce.baidu.com"},
        {"http://tieba.baidu.com?kw=a", "https://tieba.baidu.com?kw=a"},
        {"http://tieba.baidu.com/p/1?_=0.1\n", "https://tieba.baidu.com/p/1?_=0.1\n"},
        {"https://tieba.baidu.com/photo/g?kw=a", "https://tieba.baidu.com/photo/g?kw=a"},
        // Picture hosts and other services keep their scheme.
        {"http://imgsrc.baidu.com/forum/pic/item/a.jpg",
         "http://imgsrc.baidu.com/forum/pic/item/a.jpg"},
        {"http://www.baidu.com/p/xyz", "http://www.baidu.com/p/xyz"},
        {"http://tieba.baidu.com.evil.test/photo/g", "http://tieba.baidu.com.evil.test/photo/g"},
        {"http://evil.test/tieba.baidu.com", "http://evil.test/tieba.baidu.com"},
        {"http://user@tieba.baidu.com/", "http://user@tieba.baidu.com/"},
        {"http://tieba.baidu.com:8080/photo/g", "http://tieba.baidu.com:8080/photo/g"},
        {"tieba.baidu.com/photo/g", "tieba.baidu.com/photo/g"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QString address = QString::fromUtf8(c.address);
        // The same expected value is checked for both functions, so a page fetch cannot reach a
        // different address than the one the rule gives.
        EXPECT_EQ(ServiceRequestAddress(address), QString::fromUtf8(c.request)) << c.address;
        // Every page request goes to the same address.
        EXPECT_EQ(MakePageRequest(address).url, QString::fromUtf8(c.request)) << c.address;
    }
}

}  // namespace
