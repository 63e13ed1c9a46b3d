/*
 * Starts aria2c as a child process with JSON-RPC on a free loopback port and a random hex secret,
 * then polls aria2.getVersion every 20 ms for up to ten seconds until it answers, recording either
 * readiness or a reason. Every later query goes through Call, which posts the body built by
 * Aria2Call with the secret to rpc() and unwraps the reply with Aria2Result. Pending and Completed
 * count entries of the active, waiting and stopped lists.
 */
#include "support/Aria2Daemon.h"

#include "download/Aria2Rpc.h"
#include "net/URLSource2.h"
#include "support/TestTls.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Binds a fresh socket to loopback port 0 so the kernel picks an unused port, reads the choice
// back with getsockname, then closes the socket. The port is free only at that moment, and another
// process may take it before the caller binds it. Returns 0 when bind or getsockname fails.
quint16 FreeLoopbackPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(socket);
    return port;
}

Aria2Daemon::Aria2Daemon(const QString& proxyUrl) {
    port_ = FreeLoopbackPort();
    // generate64 in base 16 has no leading zeros, so the secret's length varies; 0x1f, for
    // example, becomes "1f".
    secret_ = QString::number(QRandomGenerator::global()->generate64(), 16);
    const QStringList arguments = {
        QStringLiteral("--enable-rpc"),
        QStringLiteral("--rpc-listen-all=false"),
        QStringLiteral("--rpc-listen-port=%1").arg(port_),
        QStringLiteral("--rpc-secret=") + secret_,
        QStringLiteral("--all-proxy=") + proxyUrl,
        QStringLiteral("--ca-certificate=") + TestCaBundleFile(),  // https through the tunnels
        QStringLiteral("--no-conf"),
        QStringLiteral("--quiet"),
        QStringLiteral("--dir=") + QDir::tempPath(),
        QStringLiteral("--max-concurrent-downloads=16"),
        QStringLiteral("--file-allocation=none"),
        QStringLiteral("--stop-with-process=%1").arg(QCoreApplication::applicationPid()),
    };
    // EnvironmentWithout({}) passes this process's whole environment unchanged; with capture
    // false, aria2c's output goes to /dev/null.
    process_ = std::make_unique<ChildProcess>(QStringLiteral("aria2c"), arguments,
                                              EnvironmentWithout({}), false);
    QElapsedTimer clock;
    clock.start();
    // The loop also ends when the child exits, for example when aria2c cannot be started and the
    // child leaves with 127, so that case is reported without waiting ten seconds.
    while (clock.elapsed() < 10000 && process_->running()) {
        if (Call(QStringLiteral("aria2.getVersion"))) {
            ready_ = true;
            return;
        }
        QThread::msleep(20);
    }
    // Reached on timeout or exit; running() tells a live but silent daemon from one that never
    // started or has died.
    failure_ = process_->running()
                   ? QStringLiteral("aria2c does not answer on port %1").arg(port_)
                   : QStringLiteral("aria2c does not run (is the aria2 package installed?)");
}

Aria2Daemon::~Aria2Daemon() = default;  // the process object kills it

QString Aria2Daemon::rpc() const {
    return QStringLiteral("http://127.0.0.1:%1/jsonrpc").arg(port_);
}

std::optional<QJsonValue> Aria2Daemon::Call(const QString& method, const QJsonArray& params) const {
    UrlRequest request(rpc(), QString(), 5000);
    request.verb = QStringLiteral("POST");
    request.postBody = Aria2Call(method, secret_, params);
    request.extraHeaders = QStringLiteral("Content-Type: application/json");
    request.direct = true;
    request.retryDelaySec = 0;
    UrlResponse response;
    // A failed fetch, such as a daemon not yet listening or a 5-second timeout, gives nullopt;
    // otherwise the result is whatever Aria2Result returns, and its error text is dropped.
    if (!FetchUrl(request, response, 0)) {
        return std::nullopt;
    }
    QString error;
    return Aria2Result(response.body, error);
}

int Aria2Daemon::Completed() const {
    int complete = 0;
    // Asks for at most 1000 stopped entries from offset 0; a download counts only if its status is
    // exactly "complete". A failed call gives 0.
    if (const auto stopped = Call(QStringLiteral("aria2.tellStopped"), QJsonArray{0, 1000})) {
        for (const QJsonValue& download : stopped->toArray()) {
            // The comparison adds 1 for a match and 0 otherwise.
            complete += download.toObject()[QStringLiteral("status")].toString() ==
                        QLatin1String("complete");
        }
    }
    return complete;
}

int Aria2Daemon::Pending() const {
    int pending = 0;
    // Active plus up to 1000 waiting entries; each failed call contributes nothing, so a daemon
    // that does not answer reads as 0 pending.
    if (const auto active = Call(QStringLiteral("aria2.tellActive"))) {
        pending += active->toArray().size();
    }
    if (const auto waiting = Call(QStringLiteral("aria2.tellWaiting"), QJsonArray{0, 1000})) {
        pending += waiting->toArray().size();
    }
    return pending;
}
