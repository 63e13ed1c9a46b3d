/*
 * Turns SIGINT and SIGTERM into a stop request. Install blocks both signals so that a detached
 * thread receives them through sigwait. The first signal sets the exit status to 128 plus the
 * signal number, raises the shared cancel flag, wakes the network thread and calls the stop
 * handler. A second signal ends the process with _exit, without cleanup.
 */
#include "cli/Interrupts.h"

#include "net/NetworkThread.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> status{0};
const std::shared_ptr<std::atomic_bool> cancelFlag = std::make_shared<std::atomic_bool>(false);
std::mutex handlerMutex;
std::function<void()> stopHandler;  // guarded by handlerMutex

sigset_t Watched() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void Watch() {
    const sigset_t set = Watched();
    for (int seen = 0;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) {
            continue;
        }
        const int exitStatus = 128 + signal;
        if (++seen > 1) {
            _exit(exitStatus);  // the second interrupt: at once
        }
        status = exitStatus;
        cancelFlag->store(true);
        NetworkThread::Instance().Wake();  // requests that use the flag end at once
        // The handler runs with handlerMutex held, so it must not call SetStopHandler.
        std::lock_guard lock(handlerMutex);
        if (stopHandler) {
            stopHandler();
        }
    }
}

}  // namespace

namespace Interrupts {

void Install() {
    const sigset_t set = Watched();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(Watch).detach();
}

void SetStopHandler(std::function<void()> handler) {
    std::lock_guard lock(handlerMutex);
    stopHandler = std::move(handler);
}

int ExitStatus() {
    return status.load();
}

std::shared_ptr<std::atomic_bool> CancelFlag() {
    return cancelFlag;
}

}  // namespace Interrupts
