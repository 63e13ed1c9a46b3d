/*
 * Builds the JSON-RPC request bodies sent to an aria2 daemon and reads what it sends back. Every
 * body goes through Envelope, and WithSecret puts the secret first among each call's parameters.
 * Aria2Multicall and Aria2Calls bundle several calls into one system.multicall, with the secret
 * inside each inner call and none on the outer one. A reply is parsed by Aria2Result, and a
 * multicall's reply by Aria2MulticallReplies into one Aria2Reply per call, in order. Lengths,
 * codes and messages taken from the daemon are clamped or cut before use.
 */
#include "download/Aria2Rpc.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The longest fault or status message kept from the daemon; longer text is cut to this many
// characters.
constexpr qsizetype kLongestMessage = 500;

// params is taken by value so the caller's list stays as it was. With an empty secret nothing is
// added; otherwise "token:" plus the secret becomes the first parameter, ahead of, for example,
// the uri list of addUri.
QJsonArray WithSecret(const QString& secret, QJsonArray params) {
    if (!secret.isEmpty()) {
        params.prepend(QStringLiteral("token:") + secret);
    }
    return params;
}

// Wraps one call as a compact JSON-RPC 2.0 object. Every body carries the same fixed id, so
// answers cannot be matched to calls by it.
QByteArray Envelope(const QString& method, const QJsonArray& params) {
    const QJsonObject call{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                           {QStringLiteral("id"), QStringLiteral("quorvix")},
                           {QStringLiteral("method"), method},
                           {QStringLiteral("params"), params}};
    return QJsonDocument(call).toJson(QJsonDocument::Compact);
}

// A fault's message, cut to a length that fits a line.
QString FaultText(const QJsonValue& fault) {
    const QJsonObject object = fault.toObject();
    QString message = object.value(QStringLiteral("message")).toString();
    // A fault with no message falls back to its code, for example "error 1"; a missing code reads
    // as 0.
    if (message.isEmpty()) {
        message = QStringLiteral("error %1").arg(object.value(QStringLiteral("code")).toInt());
    }
    return message.left(kLongestMessage);
}

// A length as aria2 writes it (a decimal string); a daemon may send anything, so negative or
// unreadable values are 0 and a number beyond any file is cut before it is converted.
qint64 Number(const QJsonValue& value) {
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Written as !(number > 0) so that NaN, which fails every comparison, also lands here.
        if (!(number > 0)) {
            return 0;  // negative, zero or not a number
        }
        // Values at or above 9.0e18 are clamped to 9e18, just under the qint64 maximum, because
        // casting a double beyond that range is undefined. For example, 1e19 gives
        // 9000000000000000000.
        return number < 9.0e18 ? static_cast<qint64>(number) : Q_INT64_C(9000000000000000000);
    }
    bool ok = false;
    // The usual string form: "1048576" gives 1048576, while "-5" or "abc" give 0.
    const qint64 number = value.toString().toLongLong(&ok);
    return ok && number >= 0 ? number : 0;
}

}  // namespace

QByteArray Aria2Call(const QString& method, const QString& secret, QJsonArray params) {
    return Envelope(method, WithSecret(secret, std::move(params)));
}

QByteArray Aria2Calls(const QString& secret,
                      const std::vector<std::pair<QString, QJsonArray>>& calls) {
    QJsonArray list;
    for (const auto& [method, params] : calls) {
        list.append(QJsonObject{{QStringLiteral("methodName"), method},
                                {QStringLiteral("params"), WithSecret(secret, params)}});
    }
    // The whole bundle travels as the single parameter of system.multicall, so params is
    // [[{methodName, params}, ...]]; the outer call carries no secret of its own.
    return Envelope(QStringLiteral("system.multicall"), QJsonArray{list});
}

QByteArray Aria2Multicall(const QString& method, const QString& secret,
                          const std::vector<QJsonArray>& calls) {
    std::vector<std::pair<QString, QJsonArray>> same;
    for (const QJsonArray& params : calls) {
        // For example, three parameter lists for tellStatus become three tellStatus entries in one
        // multicall, and their replies come back in the same order.
        same.emplace_back(method, params);
    }
    return Aria2Calls(secret, same);
}

QJsonArray Aria2AddParams(const Aria2Add& add) {
    // auto-file-renaming is off so that out is kept as given, rather than aria2 choosing another
    // name when the file exists; allow-overwrite follows add.overwrite.
    QJsonObject options{{QStringLiteral("dir"), add.dir},
                        {QStringLiteral("out"), add.out},
                        {QStringLiteral("auto-file-renaming"), QStringLiteral("false")},
                        {QStringLiteral("allow-overwrite"),
                         add.overwrite ? QStringLiteral("true") : QStringLiteral("false")},
                        // An answer that is a torrent or a metalink is saved as it is, as a
                        // transfer of this program's own would; what it names is not fetched.
                        {QStringLiteral("follow-torrent"), QStringLiteral("false")},
                        {QStringLiteral("follow-metalink"), QStringLiteral("false")}};
    // user-agent and header are set only when present, so otherwise the daemon's own settings
    // apply.
    if (!add.userAgent.isEmpty()) {
        options.insert(QStringLiteral("user-agent"), add.userAgent);
    }
    if (!add.headers.isEmpty()) {
        options.insert(QStringLiteral("header"), QJsonArray::fromStringList(add.headers));
    }
    // addUri takes the list of uris for one download, then the options object.
    return QJsonArray{QJsonArray{add.uri}, options};
}

std::optional<QJsonValue> Aria2Result(const QByteArray& body, QString& error) {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    // A body that is not a JSON object, an empty one included, is rejected before any member is
    // read.
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        error = QStringLiteral("the answer is not JSON-RPC");
        return std::nullopt;
    }
    const QJsonObject reply = document.object();
    // An error member is reported even when a result is present too.
    if (reply.contains(QStringLiteral("error"))) {
        error = FaultText(reply.value(QStringLiteral("error")));
        return std::nullopt;
    }
    if (!reply.contains(QStringLiteral("result"))) {
        error = QStringLiteral("the answer holds no result");
        return std::nullopt;
    }
    return reply.value(QStringLiteral("result"));
}

std::optional<std::vector<Aria2Reply>> Aria2MulticallReplies(const QByteArray& body, int count,
                                                             QString& error) {
    const std::optional<QJsonValue> result = Aria2Result(body, error);
    if (!result) {
        return std::nullopt;
    }
    const QJsonArray list = result->toArray();
    // The isArray test is needed because a non-array result converts to an empty list, which would
    // pass when count is 0. A length mismatch fails the whole reply: for example, count 3 with two
    // entries never pairs calls with the wrong answers.
    if (!result->isArray() || list.size() != count) {
        error = QStringLiteral("the answer does not hold one result per call");
        return std::nullopt;
    }
    std::vector<Aria2Reply> replies;
    replies.reserve(static_cast<size_t>(count));
    for (const QJsonValue& entry : list) {
        Aria2Reply reply;
        // A call that worked is a list of its one value; one that failed is a fault.
        if (entry.isArray() && entry.toArray().size() == 1) {
            reply.ok = true;
            reply.value = entry.toArray().first();
        } else if (entry.isObject()) {
            reply.error = FaultText(entry);
        } else {
            reply.error = QStringLiteral("an answer that is neither a result nor a fault");
        }
        replies.push_back(std::move(reply));
    }
    return replies;
}

Aria2Status Aria2StatusOf(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    Aria2Status status;
    const QString state = object.value(QStringLiteral("status")).toString();
    static const std::pair<const char*, Aria2Status::State> kStates[] = {
        {"active", Aria2Status::Active}, {"waiting", Aria2Status::Waiting},
        {"paused", Aria2Status::Paused}, {"complete", Aria2Status::Complete},
        {"error", Aria2Status::Error},   {"removed", Aria2Status::Removed},
    };
    // The loop compares the name against every entry; a status name not in the table leaves the
    // state Unknown.
    for (const auto& [name, known] : kStates) {
        if (state == QLatin1String(name)) {
            status.state = known;
        }
    }
    status.totalLength = Number(object.value(QStringLiteral("totalLength")));
    status.completedLength = Number(object.value(QStringLiteral("completedLength")));
    // errorCode is cut to 16 characters and errorMessage to kLongestMessage, since both are the
    // daemon's own text.
    status.errorCode = object.value(QStringLiteral("errorCode")).toString().left(16);
    status.errorMessage =
        object.value(QStringLiteral("errorMessage")).toString().left(kLongestMessage);
    return status;
}

bool IsAria2Gid(const QString& text) {
    // Only exactly 16 characters pass, each a digit by QChar::isDigit or a letter a to f in either
    // case. For example, "2089b05ecca3d829" passes and any 15-character text fails.
    if (text.size() != 16) {
        return false;
    }
    for (const QChar c : text) {
        if (!c.isDigit() && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F')) {
            return false;
        }
    }
    return true;
}
