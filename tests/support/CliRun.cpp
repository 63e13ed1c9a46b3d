/*
 * Runs the QUORVIX_CLI_EXE_PATH program through ChildProcess. Its environment is this process's
 * own minus the proxy and language variables, plus proxy settings that point at a test server or
 * at a loopback port nothing answers. Every public entry point goes through Run, which waits for
 * the child and may send signals once a condition holds. Run returns the exit code and collected
 * output, or an exit code of -1 and empty output when time runs out.
 */
#include "support/CliRun.h"

#include "support/Aria2Daemon.h"
#include "support/ChildProcess.h"
#include "support/TestTls.h"

#include <signal.h>

namespace {

CliResult Run(const QStringList& arguments, const QStringList& environment, int timeoutMs,
              const Interrupt* interrupt = nullptr, const ChildOutput& output = {}) {
    ChildProcess process(QStringLiteral(QUORVIX_CLI_EXE_PATH), arguments, environment, output);
    CliResult result;
    // With no interrupt the flag starts true, so the tick never touches the null pointer.
    bool interrupted = interrupt == nullptr;
    // The tick runs every few milliseconds during Wait. when() is polled until it first holds;
    // then the signal goes out count times in a row, and never again. Signal 0 sends nothing, so
    // only the side effects of when() happen.
    const bool ended = process.Wait(timeoutMs, [&] {
        if (!interrupted && interrupt->when()) {
            interrupted = true;
            for (int i = 0; i < interrupt->count && interrupt->signal != 0; ++i) {
                process.Signal(interrupt->signal);
            }
        }
    });
    if (!ended) {
        return result;  // the child is killed as the process object goes
    }
    result.exitCode = process.exitCode();
    result.out = process.out;
    result.err = process.err;
    return result;
}

}  // namespace

QStringList ProxyEnvironment(const QString& proxyUrl) {
    if (proxyUrl.isEmpty()) {
        // Nothing may reach a real host: a proxy that nothing answers, loopback left direct.
        const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(FreeLoopbackPort());
        return {QStringLiteral("http_proxy=") + nowhere, QStringLiteral("https_proxy=") + nowhere,
                QStringLiteral("no_proxy=127.0.0.1,localhost")};
    }
    // With a proxy given, no no_proxy entry is added, and the CA bundle variable names the tests'
    // CA file.
    return {QStringLiteral("http_proxy=") + proxyUrl, QStringLiteral("https_proxy=") + proxyUrl,
            QStringLiteral("QUORVIX_CA_BUNDLE=") + TestCaBundleFile()};
}

// LANG=C.UTF-8 is appended after all language variables are removed, so the run does not depend on
// the machine's locale settings.
QStringList EnvironmentWithoutProxies() {
    return EnvironmentWithout({QStringLiteral("http_proxy"), QStringLiteral("https_proxy"),
                               QStringLiteral("HTTPS_PROXY"), QStringLiteral("all_proxy"),
                               QStringLiteral("ALL_PROXY"), QStringLiteral("no_proxy"),
                               QStringLiteral("NO_PROXY"), QStringLiteral("QUORVIX_CA_BUNDLE"),
                               QStringLiteral("LANGUAGE"), QStringLiteral("LC_ALL"),
                               QStringLiteral("LC_MESSAGES"), QStringLiteral("LANG")}) +
           QStringList{QStringLiteral("LANG=C.UTF-8")};
}

CliResult RunCli(const QStringList& arguments, const QString& proxyUrl, int timeoutMs) {
    // The proxy entries come after the base environment; the removed variables cannot clash with
    // them.
    return Run(arguments, EnvironmentWithoutProxies() + ProxyEnvironment(proxyUrl), timeoutMs);
}

CliResult RunCliWith(const QStringList& arguments, const QString& proxyUrl,
                     const CliRunOptions& options) {
    ChildOutput output;
    output.stdoutFile = options.stdoutFile;
    output.stderrTerminal = options.stderrTerminal;
    // The added entries come last, after the defaults; capture keeps ChildOutput's default of
    // true, so output is still collected.
    return Run(arguments,
               EnvironmentWithoutProxies() + ProxyEnvironment(proxyUrl) + options.environment,
               options.timeoutMs, nullptr, output);
}

CliResult RunCliWithEnvironment(const QStringList& arguments, const QStringList& environment,
                                int timeoutMs) {
    // The environment is passed exactly, with no proxy or locale entries added.
    return Run(arguments, environment, timeoutMs);
}

CliResult RunCliInterrupted(const QStringList& arguments, const QString& proxyUrl,
                            const Interrupt& interrupt, int timeoutMs) {
    return Run(arguments, EnvironmentWithoutProxies() + ProxyEnvironment(proxyUrl), timeoutMs,
               &interrupt);
}
