// quorvix-fakeservice: the fake album service, forum and picture hosts on a loopback port, for
// scripts, benchmarks and demonstrations. Prints "PORT <n>" first and, unless a certificate was
// given, "CA <file>" (the CA its https answers are signed by, for QUORVIX_CA_BUNDLE), then serves
// until stdin (when it is a pipe) closes, SIGTERM or SIGINT arrives, or no request came for the
// idle time.

#include "fakeservice/FakeData.h"
#include "fakeservice/FakeService.h"
#include "support/TestTls.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 's';
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

struct Arguments {
    FakeOptions options;
    long port = 0;
    long idleExitSec = 600;
    std::vector<std::string> failOnce;  // pictures whose id contains one fail their first request
    std::string tlsCertificate;         // PEM files of the certificate its TLS shows
    std::string tlsKey;
};

void Usage() {
    std::fputs(
        "usage: quorvix-fakeservice [--port 0] [--latency-ms L] [--picture-bytes B] [--no-gzip]\n"
        "                           [--deflate]\n"
        "                           [--picture-kib-per-sec R] [--idle-exit-sec S]\n"
        "                           [--https-pictures] [--tls-cert FILE --tls-key FILE]\n"
        "                           [--fail-once TEXT]...\n",
        stderr);
}

std::optional<long> Number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 0 ? std::optional<long>(value) : std::nullopt;
}

std::optional<Arguments> Parse(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--no-gzip") {
            arguments.options.gzip = false;
            continue;
        }
        if (name == "--deflate") {
            arguments.options.deflate = true;
            continue;
        }
        if (name == "--https-pictures") {
            arguments.options.httpsPictures = true;
            continue;
        }
        if (name == "--fail-once" && i + 1 < argc) {
            arguments.failOnce.emplace_back(argv[++i]);
            continue;
        }
        if ((name == "--tls-cert" || name == "--tls-key") && i + 1 < argc) {
            (name == "--tls-cert" ? arguments.tlsCertificate : arguments.tlsKey) = argv[++i];
            continue;
        }
        const std::optional<long> value = i + 1 < argc ? Number(argv[i + 1]) : std::nullopt;
        if (!value) {
            return std::nullopt;
        }
        ++i;
        if (name == "--port") {
            arguments.port = *value;
        } else if (name == "--latency-ms") {
            arguments.options.latencyMs = static_cast<int>(*value);
        } else if (name == "--picture-bytes") {
            arguments.options.pictureBytes = *value;
        } else if (name == "--picture-kib-per-sec") {
            arguments.options.pictureKibPerSec = static_cast<int>(*value);
        } else if (name == "--idle-exit-sec") {
            arguments.idleExitSec = *value;
        } else {
            return std::nullopt;
        }
    }
    if (arguments.tlsCertificate.empty() != arguments.tlsKey.empty()) {
        return std::nullopt;  // a certificate needs its key
    }
    return arguments;
}

// Lines on stdin are commands; "grow SET NEW GROWN EXTRA" grows a generated set between runs (NEW
// albums in front of its wall, EXTRA pictures in each of its first GROWN albums).
void RunCommands(QByteArray& pending) {
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        const QList<QByteArray> words = pending.left(end).simplified().split(' ');
        pending.remove(0, end + 1);
        if (words.size() == 5 && words[0] == "grow") {
            SetFakeGrowth(QString::fromUtf8(words[1]),
                          {words[2].toInt(), words[3].toInt(), words[4].toInt()});
            std::fprintf(stderr, "quorvix-fakeservice: %s grown\n", words[1].constData());
        }
    }
}

// Only a pipe or socket on stdin ends the service when it closes; a terminal or /dev/null (a
// background job) does not.
bool WatchStdin() {
    struct stat info {};
    return fstat(STDIN_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = Parse(argc, argv);
    if (!arguments) {
        Usage();
        return 2;
    }
    if (arguments->port != 0) {
        std::fputs("quorvix-fakeservice: only an ephemeral port (--port 0) is supported\n", stderr);
        return 2;
    }
    if (::pipe(signalPipe) != 0) {
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    FakeService service(arguments->options);
    service.server().setRecording(false);
    QString caFile;
    if (!arguments->tlsCertificate.empty()) {
        QString error;
        std::shared_ptr<TlsServerContext> tls =
            TlsServerContext::FromFiles(QString::fromStdString(arguments->tlsCertificate),
                                        QString::fromStdString(arguments->tlsKey), &error);
        if (!tls) {
            std::fprintf(stderr, "quorvix-fakeservice: cannot use the certificate: %s\n",
                         qPrintable(error));
            return 2;
        }
        service.server().setTls(std::move(tls));
    } else {
        caFile = TestCaBundleFile();  // removed when the service ends
    }
    for (const std::string& text : arguments->failOnce) {
        for (const FakePathKind kind : {FakePathKind::ForumPicture, FakePathKind::AlbumPicture}) {
            service.overrideNext({kind, QByteArray::fromStdString(text), 404, 1, {}});
        }
    }
    std::printf("PORT %u\n", static_cast<unsigned>(service.port()));
    if (!caFile.isEmpty()) {
        std::printf("CA %s\n", qPrintable(caFile));
    }
    std::fflush(stdout);

    const bool watchStdin = WatchStdin();
    QByteArray commands;
    const auto idleLimit = std::chrono::seconds(arguments->idleExitSec);
    for (;;) {
        pollfd fds[2] = {{signalPipe[0], POLLIN, 0}, {watchStdin ? STDIN_FILENO : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, 1000);
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            break;
        }
        if (ready > 0 && fds[1].revents) {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            commands.append(buffer, got);
            RunCommands(commands);
        }
        if (std::chrono::steady_clock::now() - service.lastActivity() > idleLimit) {
            std::fputs("quorvix-fakeservice: idle time-out, exiting\n", stderr);
            break;
        }
    }
    return 0;
}
