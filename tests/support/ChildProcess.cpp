/*
 * Starts a program with fork and execve. Standard input comes from /dev/null; standard output and
 * error go to /dev/null, to pipes the parent reads, to a given file (output only) or to a
 * pseudo-terminal (error only). All argument and environment strings become byte arrays before the
 * fork, so the child only calls dup2, chdir, exec and _exit. Afterwards Wait drives Read to drain
 * the pipes into out and err, while Reap, through running(), collects the exit status. The
 * destructor kills and reaps a child that is still alive and closes the read ends.
 */
#include "support/ChildProcess.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

// Builds the null-terminated pointer array that execve expects; the pointers point into texts, so
// texts must outlive the result and stay unchanged meanwhile.
std::vector<char*> Pointers(std::vector<QByteArray>& texts) {
    std::vector<char*> pointers;
    for (QByteArray& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

QStringList EnvironmentWithout(const QStringList& names) {
    QStringList entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const QString text = QString::fromLocal8Bit(*entry);
        // An entry is dropped when the text before its first '=' equals a name exactly, case
        // included: "LANG=C" is removed by "LANG" but not by "lang".
        if (!names.contains(text.section(QLatin1Char('='), 0, 0))) {
            entries << text;
        }
    }
    return entries;
}

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments,
                           const QStringList& environment, bool capture,
                           const QString& workingDirectory)
    : ChildProcess(program, arguments, environment,
                   ChildOutput{capture, workingDirectory, {}, false}) {}

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments,
                           const QStringList& environment, const ChildOutput& output) {
    const bool capture = output.capture;
    // Everything the child needs is made before the fork: after it, only exec and its kin.
    std::vector<QByteArray> argumentTexts{program.toLocal8Bit()};
    for (const QString& argument : arguments) {
        argumentTexts.push_back(argument.toLocal8Bit());
    }
    std::vector<QByteArray> environmentTexts;
    for (const QString& entry : environment) {
        environmentTexts.push_back(entry.toLocal8Bit());
    }
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environmentTexts);
    const QByteArray folder = output.workingDirectory.toLocal8Bit();
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // A pipe failure returns before the fork with pid_ still -1, so started() is false, Wait
    // returns false and the destructor kills nothing.
    if (capture && (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)) {
        return;
    }
    if (capture && output.stderrTerminal) {
        // The master side is read as the pipe's end would be; the child writes to the slave.
        ::close(err[0]);
        ::close(err[1]);
        err[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // On any pseudo-terminal failure the constructor returns before forking, so the program is
        // never started.
        if (err[0] < 0 || ::grantpt(err[0]) != 0 || ::unlockpt(err[0]) != 0) {
            return;
        }
        err[1] = ::open(::ptsname(err[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    int outFile = -1;
    if (!output.stdoutFile.isEmpty()) {
        outFile = ::open(output.stdoutFile.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
    }
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_ = ::fork();
    // In the child, the dup2 copies do not carry O_CLOEXEC, so only the three standard streams
    // survive exec; every original descriptor closes at exec.
    if (pid_ == 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(outFile >= 0 ? outFile : capture ? out[1] : nothing, STDOUT_FILENO);
        ::dup2(capture ? err[1] : nothing, STDERR_FILENO);
        // Exit code 126 marks a working directory that cannot be entered; 127 marks a program that
        // neither execve nor execvpe could start.
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0) {
            ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::execvpe(argv[0], argv.data(), envp.data());  // a program found on PATH
        ::_exit(127);
    }
    ::close(nothing);
    if (outFile >= 0) {
        ::close(outFile);
    }
    // The parent closes its write ends so the read ends report end of file once the child's copies
    // are gone too.
    if (capture) {
        ::close(out[1]);
        ::close(err[1]);
        outFd_ = out[0];
        errFd_ = err[0];
    }
}

// Killing and then reaping with a blocking wait leaves no zombie behind the object.
ChildProcess::~ChildProcess() {
    if (started() && !ended_) {
        ::kill(pid_, SIGKILL);
        Reap(true);
    }
    for (const int fd : {outFd_, errFd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Waits up to timeoutMs for either descriptor; poll skips entries whose fd is negative, so a
// closed stream is ignored. Each ready stream gets one read of up to 64 KiB.
void ChildProcess::Read(int timeoutMs) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) {
        return;
    }
    QByteArray* targets[2] = {&out, &err};
    int* descriptors[2] = {&outFd_, &errFd_};
    for (int i = 0; i < 2; ++i) {
        // POLLHUP and POLLERR also lead to a read, so a hung-up pipe reads 0 and is closed and set
        // to -1 below, which is how Wait learns a stream has ended.
        if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
            targets[i]->append(buffer, got);
        } else {
            ::close(*descriptors[i]);
            *descriptors[i] = -1;
        }
    }
}

// Returns true only when waitpid reports this child, and then sets ended_ so no later call waits
// again. exitCode_ is the status of a normal exit and -1 for a child ended by a signal, such as
// the destructor's SIGKILL.
bool ChildProcess::Reap(bool block) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (done != pid_) {
        return false;
    }
    ended_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool ChildProcess::running() {
    // Once reaped, ended_ short-circuits the check, so waitpid is never called again for a pid
    // that may already belong to another process.
    return started() && !ended_ && !Reap(false);
}

// Sends only while the child runs, so an already reaped pid gets no signal.
void ChildProcess::Signal(int signal) {
    if (running()) {
        ::kill(pid_, signal);
    }
}

// Each round runs tick, then polls the open streams for 2 ms or, with none open, sleeps 2 ms. It
// returns true only when both streams are closed and the child is reaped, so all output is in out
// and err. With a timeout of 0 or less the loop is skipped, and the result only tells whether the
// child has already ended.
bool ChildProcess::Wait(int timeoutMs, const std::function<void()>& tick) {
    if (!started()) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (tick) {
            tick();
        }
        if (outFd_ >= 0 || errFd_ >= 0) {
            Read(2);
        } else if (running()) {
            ::usleep(2000);
        }
        if (outFd_ < 0 && errFd_ < 0 && !running()) {
            return true;
        }
    }
    // At the deadline an exit that happened meanwhile still counts as ended, although some output
    // may be left unread.
    return !running();
}
