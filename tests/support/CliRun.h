#pragma once
// Runs the terminal front end as a separate process with a given environment.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The proxy variables of a program the tests run ("NAME=value"): http_proxy and https_proxy
// point at proxyUrl (a test server, which answers https through CONNECT tunnels) and
// QUORVIX_CA_BUNDLE names the tests' CA; with no proxy given, at a loopback port that nothing
// answers, so that nothing reaches a real host.
QStringList ProxyEnvironment(const QString& proxyUrl);

// Runs quorvix-cli with the arguments and ProxyEnvironment(proxyUrl). Standard input is closed.
// Gives up (exit code -1) after timeoutMs.
CliResult RunCli(const QStringList& arguments, const QString& proxyUrl, int timeoutMs = 60000);

// How a run of quorvix-cli differs from RunCli's.
struct CliRunOptions {
    QStringList environment;      // added entries ("LANGUAGE=zh_CN.UTF-8")
    QString stdoutFile;           // standard output into this file (e.g. /dev/full)
    bool stderrTerminal = false;  // standard error on a pseudo-terminal, as in a terminal
    int timeoutMs = 60000;
};
CliResult RunCliWith(const QStringList& arguments, const QString& proxyUrl,
                     const CliRunOptions& options);

// This process's environment without the proxy variables and QUORVIX_CA_BUNDLE, and in the
// English of the C locale (the language variables removed), whatever the machine's locale.
QStringList EnvironmentWithoutProxies();
// Runs quorvix-cli with exactly this environment ("NAME=value" entries).
CliResult RunCliWithEnvironment(const QStringList& arguments, const QStringList& environment,
                                int timeoutMs = 60000);

// A signal sent to the program once `when` holds (polled), `count` times; with signal 0 only
// `when` runs (something happens beside the running program).
struct Interrupt {
    std::function<bool()> when;
    int signal = 2;  // SIGINT
    int count = 1;
};
// Runs quorvix-cli as RunCli does and interrupts it.
CliResult RunCliInterrupted(const QStringList& arguments, const QString& proxyUrl,
                            const Interrupt& interrupt, int timeoutMs = 60000);
