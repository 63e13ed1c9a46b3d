/*
 * Maps an address to a source kind of the selector table and sends forum and album-service
 * addresses to the form their lister needs. RecognizeSourceKind scans the raw text for the table's
 * domain fragments, while ServiceOfHost matches only the parsed host name. ClassifyBaiduAddress
 * chooses the lister and its argument from substrings. IsListableAddress adds checks on scheme,
 * host and query. JudgeAddressForm applies those checks in a fixed order before any request:
 * scheme, other service, listable, then post link.
 */
#include "sources/SourceKinds.h"

#include "text/StringCtrl.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kTiebaHostMarker = QStringLiteral("tieba.baidu.com/");
const QString kTencentWeiboHost = QStringLiteral("t.qq.com");
const QString kQqGroupHost = QStringLiteral("qun.qq.com");

// Applies the four cuts that end a name taken from an address.
QString CutNameEnd(QString text) {
    for (const char* end : {"/", "?", "#", "&"}) {
        CutAt(text, QString::fromLatin1(end));
    }
    return text;
}

}  // namespace

const QList<SourceKindInfo>& SourceKinds() {
    // Built once on the first call. A kind number is its index here, so kBaiduKind 1 is the second
    // entry, and the sixteen entries match kSourceKindCount.
    static const QList<SourceKindInfo> kinds = {
        {QStringLiteral("QQ相册"), {QStringLiteral("qq.com/")}},
        {QStringLiteral("百度相册/贴吧相册"), {QStringLiteral("baidu.com/")}},
        {QStringLiteral("网易相册"), {QStringLiteral("163.com/")}},
        {QStringLiteral("人人相册"), {QStringLiteral("renren.com/")}},
        {QStringLiteral("新浪微博相册"),
         {QStringLiteral("sina.com"), QStringLiteral("weibo.com/")}},
        {QStringLiteral("56相册"), {QStringLiteral("56.com/")}},
        {QStringLiteral("POCO相册"), {QStringLiteral("poco.cn/")}},
        {QStringLiteral("又拍相册"), {QStringLiteral("yupoo.com/")}},
        {QStringLiteral("51相册"), {QStringLiteral("51.com/")}},
        {QStringLiteral("ZOL相册"), {QStringLiteral("zol.com.cn/")}},
        {QStringLiteral("PChome相册"), {QStringLiteral("pchome.net/")}},
        {QStringLiteral("淘宝/天猫/1688"),
         {QStringLiteral("taobao.com/"), QStringLiteral("tmall.com/"), QStringLiteral("1688.com")}},
        {QStringLiteral("美空相册"), {QStringLiteral("moko.cc/")}},
        {QStringLiteral("宝宝树相册"), {QStringLiteral("babytree.com/")}},
        {QStringLiteral("太平洋电脑网相册"), {QStringLiteral("pconline.com.cn")}},
        {QStringLiteral("虎扑相册"), {QStringLiteral("hupu.com/")}},
    };
    return kinds;
}

QStringList SubKindTexts() {
    return {QStringLiteral("QQ空间相册"), QStringLiteral("QQ群相册"),
            QStringLiteral("腾讯微博相册")};
}

bool HasWebScheme(const QString& text) {
    // The scheme counts anywhere in the text, not only at its start.
    return text.contains(QLatin1String("http://")) || text.contains(QLatin1String("https://"));
}

int RecognizeSourceKind(const QString& address, int currentKind) {
    if (!HasWebScheme(address)) {
        return currentKind;
    }
    const QList<SourceKindInfo>& kinds = SourceKinds();
    for (int kind = 0; kind < kinds.size(); ++kind) {
        for (const QString& fragment : kinds[kind].domainFragments) {
            if (address.indexOf(fragment) > 0) {
                return kind;
            }
        }
    }
    return currentKind;
}

int ServiceOfHost(const QString& address) {
    // The host is lower-cased, so for example "Photo.163.com" matches the chopped fragment
    // "163.com" through the ".163.com" suffix, while "x163.com" does not.
    const QString host = QUrl(address.trimmed()).host().toLower();
    if (host.isEmpty()) {
        return -1;
    }
    const QList<SourceKindInfo>& kinds = SourceKinds();
    for (int kind = 0; kind < kinds.size(); ++kind) {
        for (QString domain : kinds[kind].domainFragments) {
            // The trailing slash is dropped so fragments compare as domain names; fragments
            // written without one, such as "sina.com", are used as they stand.
            if (domain.endsWith(QLatin1Char('/'))) {
                domain.chop(1);
            }
            if (host == domain || host.endsWith(QLatin1Char('.') + domain)) {
                return kind;
            }
        }
    }
    return -1;
}

int RecognizeSubKind(const QString& address) {
    // The weibo host is tested first, so an address holding both host names gives 2.
    if (address.indexOf(kTencentWeiboHost) > 0) {
        return 2;
    }
    if (address.indexOf(kQqGroupHost) > 0) {
        return 1;
    }
    return 0;
}

QString XiangceUserFromText(QString text) {
    SkipPast(text, QStringLiteral("u/"), true);
    return CutNameEnd(text);
}

QString ForumNameFromAddress(QString address) {
    SkipPast(address, QStringLiteral("kw="), true);
    return CutNameEnd(address);
}

BaiduAddress ClassifyBaiduAddress(const QString& address) {
    BaiduAddress result;
    // The forum marker is tested before "u/", so a forum address that also contains "u/" still
    // goes to the forum lister.
    if (address.contains(kTiebaHostMarker)) {
        result.forumName = ForumNameFromAddress(address);
        // A post page keeps the whole address as its argument, and its forum name is still filled
        // in.
        if (address.indexOf(QLatin1String("photo/p?kw=")) > 0) {
            result.kind = BaiduAddressKind::TiebaPost;
            result.argument = address;
        } else {
            result.kind = BaiduAddressKind::TiebaForum;
            result.argument = result.forumName;
        }
        return result;
    }
    // "u/" is matched anywhere in the text, not only in the path.
    if (address.contains(QLatin1String("u/"))) {
        result.kind = BaiduAddressKind::XiangceUser;
        result.argument = XiangceUserFromText(address);
        return result;
    }
    result.kind = BaiduAddressKind::NeedsProfilePage;
    result.argument = address;
    return result;
}

bool IsListableAddress(const QString& address) {
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return false;
    }
    const QString host = url.host().toLower();
    if (host == QLatin1String("xiangce.baidu.com")) {
        return true;  // any page of the album service: its user is found on it
    }
    if (host != QLatin1String("tieba.baidu.com")) {
        return false;
    }
    const BaiduAddress target = ClassifyBaiduAddress(address.trimmed());
    // Both checks must pass: the classifier's name, taken after the first "kw=" anywhere, and the
    // query's own "kw" value.
    if (target.forumName.isEmpty() ||
        QUrlQuery(url).queryItemValue(QStringLiteral("kw")).isEmpty()) {
        return false;  // a forum address names its forum with "kw=" (a post link does not)
    }
    if (target.kind == BaiduAddressKind::TiebaPost) {
        // A post page also needs a non-empty "tid" query value.
        const QString tid = QUrlQuery(url).queryItemValue(QStringLiteral("tid"));
        return !tid.isEmpty();
    }
    return true;
}

QString DecodeForumName(const QString& forumName) {
    // The bytes are decoded here only to test whether they are valid UTF-8. UrlUnescape then
    // decodes the original name with that choice.
    const QByteArray bytes = PercentDecodeBytes(WideToGbk(forumName));
    return UrlUnescape(forumName, IsUtf8Text(bytes));
}

AddressForm JudgeAddressForm(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty() || !HasWebScheme(text)) {
        return AddressForm::NoScheme;
    }
    const int service = ServiceOfHost(text);
    // A host of any other recognised kind ends the check here, before any forum rules apply.
    if (service >= 0 && service != kBaiduKind) {
        return AddressForm::OtherService;
    }
    if (IsListableAddress(text)) {
        return AddressForm::Listable;
    }
    // Only a forum-host address that failed the listable checks and whose path starts with "/p/"
    // counts as a post link.
    const QUrl url(text);
    if (url.host().toLower() == QLatin1String("tieba.baidu.com") &&
        url.path().startsWith(QLatin1String("/p/"))) {
        return AddressForm::PostLink;
    }
    return AddressForm::UnknownForm;
}
