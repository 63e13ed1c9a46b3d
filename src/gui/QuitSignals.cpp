/*
 * Turns SIGTERM and SIGINT into a Qt signal through a pipe: the handler writes the signal number
 * as one byte into a non-blocking pipe, and a QSocketNotifier on its read end calls Drain on the
 * owning thread. The pipe, the signal counter and the saved handlers are file-level, shared by
 * every object. The destructor restores the handlers and closes the pipe; non-Unix builds do
 * nothing.
 */
#include "gui/QuitSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

int pipeFds[2] = {-1, -1};
std::atomic<int> seen{0};
struct sigaction previous[2];

// Only async-signal-safe calls: the number goes through the pipe to the window's thread.
void OnSignal(int signal) {
    // fetch_add returns the count before this signal, so only the first signal reaches the pipe;
    // any later one exits with 128 plus its number, e.g. 130 for SIGINT.
    if (seen.fetch_add(1) > 0) {
        _exit(128 + signal);  // the second one: at once
    }
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(pipeFds[1], &number, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    // A pipe that is still open means another object exists, so this one installs nothing and
    // installed() stays false.
    if (pipeFds[0] >= 0 || pipe(pipeFds) != 0) {
        return;
    }
    for (int fd : pipeFds) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    seen = 0;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], &action, &previous[i]);
    }
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::Drain);
}

QuitSignals::~QuitSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], &previous[i], nullptr);
    }
    delete notifier_;
    close(pipeFds[0]);
    close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void QuitSignals::Drain() {
    unsigned char number = 0;
    while (read(pipeFds[0], &number, 1) == 1) {
        if (exitStatus_ == 0) {
            exitStatus_ = 128 + number;
            Q_EMIT Received(number);
        }
    }
}

#else

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {}
QuitSignals::~QuitSignals() = default;
void QuitSignals::Drain() {}

#endif
