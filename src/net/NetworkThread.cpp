/*
 * Runs one thread that drives every libcurl transfer of the process. Other threads add closures to
 * tasks_ under mutex_ and wake the multi handle. Each round of Run drains those tasks. It moves
 * queued transfers into libcurl while fewer than 64 run and their host's spacing allows. It
 * performs I/O, finishes completed, stalled and cancelled transfers, fires due timers and resumes
 * rate-paused transfers. It then polls until the nearest deadline. Shutdown sets quitRequested_
 * and waits for ended_. ReleaseAll closes the task queue, fails what is left with "network
 * stopped", runs the exit hook and releases the libcurl handles.
 */
#include "net/NetworkThread.h"

#include <algorithm>
#include <cassert>
#include <future>

#include "net/Transfer.h"

Q_LOGGING_CATEGORY(lcNet, "quorvix.net", QtInfoMsg)

namespace {

constexpr size_t kMaxActive = 64;  // transfers handed to libcurl at once; the rest queue
constexpr long kMaxIdleConnections = 32;
// Cancel flags are atomics that do not wake the loop. So while transfers or cancellable timers
// exist, the poll returns at least this often to look at them.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);
// Also the cap on any computed wait, so PollTimeoutMs always fits an int.
constexpr int kIdleWaitMs = 60000;  // a Post wakes the loop earlier

}  // namespace

namespace {

// Set only when Instance creates the object, so ShutdownIfStarted never creates a thread just to
// stop it.
std::atomic<NetworkThread*> started{nullptr};

}  // namespace

NetworkThread& NetworkThread::Instance() {
    // The object is never deleted: a job thread that still fetches while the process exits finds
    // a stopped network thread ("network stopped"), not a destroyed object.
    static NetworkThread* const instance = [] {
        auto* made = new NetworkThread;
        started = made;
        return made;
    }();
    return *instance;
}

bool NetworkThread::ShutdownIfStarted(std::chrono::milliseconds deadline) {
    NetworkThread* net = started.load();
    return net == nullptr || net->Shutdown(deadline);
}

NetworkThread::NetworkThread() {
    // The logging category is made first, so that it outlives the stop at exit.
    qCDebug(lcNet) << "network thread starting";
    // The global init comes before any other libcurl call. Its cleanup runs only in Shutdown,
    // after the thread has been joined.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kMaxIdleConnections);
    share_ = curl_share_init();
    // Every easy handle attached to this share uses the same cookie store, DNS cache and TLS
    // session cache.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    cookieHandle_ = curl_easy_init();
    curl_easy_setopt(cookieHandle_, CURLOPT_SHARE, share_);
    // An empty cookie file name turns on the cookie engine for the share without reading any file.
    curl_easy_setopt(cookieHandle_, CURLOPT_COOKIEFILE, "");
    thread_ = std::thread(&NetworkThread::Run, this);
    threadId_ = thread_.get_id();
}

bool NetworkThread::Shutdown(std::chrono::milliseconds deadline) {
    // Waiting here would block the thread for the whole deadline and then fail, since Run could
    // never return.
    if (IsCurrent()) {
        return false;  // the thread cannot wait for itself
    }
    {
        std::lock_guard lock(mutex_);
        // Only the first request wakes the loop. Once closed_ is set the multi handle may already
        // be released, so it must not be touched.
        if (!closed_ && !quitRequested_) {
            quitRequested_ = true;
            curl_multi_wakeup(multi_);
        }
    }
    std::unique_lock lock(endedMutex_);
    if (!endedChanged_.wait_for(lock, deadline, [this] { return ended_; })) {
        qCWarning(lcNet) << "network thread did not stop in time";
        return false;
    }
    lock.unlock();
    // A static flag, so that repeated successful Shutdown calls (an explicit one, then
    // ShutdownIfStarted at exit) join and clean up only once. A second join of the same
    // std::thread would throw.
    static std::once_flag joined;
    std::call_once(joined, [this] {
        thread_.join();
        curl_global_cleanup();
    });
    return true;
}

void NetworkThread::Wake() {
    std::lock_guard lock(mutex_);
    if (!closed_) {
        curl_multi_wakeup(multi_);
    }
}

bool NetworkThread::Post(Task task) {
    std::lock_guard lock(mutex_);
    if (closed_) {
        return false;
    }
    tasks_.push_back(std::move(task));
    // Under the lock, so the multi handle cannot be released meanwhile.
    curl_multi_wakeup(multi_);
    return true;
}

bool NetworkThread::RunAndWait(const Task& task) {
    if (IsCurrent()) {
        task();
        return true;
    }
    std::promise<void> ran;
    std::future<void> done = ran.get_future();
    // Capturing task and ran by reference holds because this thread blocks on done until the
    // closure has run. When Post refuses, nothing waits.
    if (!Post([&task, &ran] {
            task();
            ran.set_value();
        })) {
        return false;
    }
    done.wait();
    return true;
}

bool NetworkThread::Submit(std::unique_ptr<Transfer> transfer) {
    // std::function needs a copyable callable, and a unique_ptr is move-only, so the transfer
    // rides in a shared_ptr that the closure copies.
    auto holder = std::make_shared<std::unique_ptr<Transfer>>(std::move(transfer));
    return Post([this, holder] { Start(std::move(*holder)); });
}

void NetworkThread::Start(std::unique_ptr<Transfer> transfer) {
    assert(IsCurrent());
    // stopping_ is set in ReleaseAll before the last tasks run, so a transfer submitted just
    // before the close is finished as a failure rather than queued.
    if (stopping_) {
        transfer->Finish(CURLE_OK, "network stopped");
        return;
    }
    pending_.push_back(std::move(transfer));
}

void NetworkThread::AddTimer(Clock::time_point when, Task task,
                             std::shared_ptr<std::atomic_bool> cancel) {
    assert(IsCurrent());
    timers_.push_back({when, std::move(task), std::move(cancel)});
}

void NetworkThread::Run() {
    for (;;) {
        // Tasks run first, so transfers submitted since the last round are in pending_ before
        // StartPending looks at it.
        RunTasks();
        {
            std::lock_guard lock(mutex_);
            if (quitRequested_) {
                break;
            }
        }
        StartPending();
        int running = 0;
        curl_multi_perform(multi_, &running);
        CollectFinished();
        const Clock::time_point now = Clock::now();
        AbortStalled(now);
        RunDueTimers(now);
        // The clock is read again because timers and finish callbacks may have taken time.
        ResumePaused(Clock::now());
        // The poll returns early on curl_multi_wakeup (from Post, Wake or Shutdown) or on socket
        // activity.
        curl_multi_poll(multi_, nullptr, 0, PollTimeoutMs(Clock::now()), nullptr);
    }
    ReleaseAll();
    std::lock_guard lock(endedMutex_);
    ended_ = true;
    endedChanged_.notify_all();
}

void NetworkThread::RunTasks() {
    std::vector<Task> tasks;
    {
        std::lock_guard lock(mutex_);
        // Swapping lets the tasks run without the lock. A task that posts again adds to the fresh
        // tasks_ for the next round instead of deadlocking on mutex_.
        tasks.swap(tasks_);
    }
    for (Task& task : tasks) {
        task();
    }
}

void NetworkThread::StartPending() {
    const Clock::time_point now = Clock::now();
    for (auto it = pending_.begin(); it != pending_.end() && active_.size() < kMaxActive;) {
        // A cancelled transfer is not skipped even while its host is held, so it is finished now
        // rather than after the spacing.
        if ((*it)->CancelReason() == nullptr && Held(**it, now)) {
            ++it;  // a later request to another host may go first
            continue;
        }
        std::unique_ptr<Transfer> transfer = std::move(*it);
        it = pending_.erase(it);
        if (const char* reason = transfer->CancelReason()) {
            transfer->Finish(CURLE_OK, reason);  // cancelled while queued
            continue;
        }
        if (!transfer->Prepare(share_)) {
            transfer->Finish(CURLE_FAILED_INIT);
            continue;
        }
        // Recording the start moves the host's NextStart, so the next non-direct request to the
        // same host is held in pending_ until then.
        if (spacing_.Active() && !transfer->Direct()) {
            spacing_.Started(transfer->Host(), now);
        }
        transfer->Started(Clock::now());
        // A transfer libcurl refuses never enters active_, so CollectFinished and AbortStalled
        // never see it.
        if (curl_multi_add_handle(multi_, transfer->Handle()) != CURLM_OK) {
            transfer->Finish(CURLE_FAILED_INIT, "cannot start a transfer");
            continue;
        }
        active_.push_back(std::move(transfer));
    }
}

bool NetworkThread::Held(const Transfer& transfer, Clock::time_point now) const {
    return spacing_.Active() && !transfer.Direct() && spacing_.NextStart(transfer.Host()) > now;
}

// Transfers paused by the rate limit go on one at a time, in turn, while the bucket holds
// anything: each may take one piece on debt, no more.
void NetworkThread::ResumePaused(Clock::time_point now) {
    const size_t count = active_.size();
    for (size_t tried = 0; tried < count && pacer_.Available(now); ++tried) {
        // Round-robin from where the last round stopped. For example, with 4 active transfers and
        // nextResume_ 2, the order is 2, 3, 0, 1, ending early once the bucket is empty. The
        // modulo also covers nextResume_ equal to or past a count that has since shrunk.
        const size_t index = (nextResume_ + tried) % count;
        Transfer& transfer = *active_[index];
        if (transfer.PausedForRate()) {
            transfer.ResumeAfterRate();
            nextResume_ = index + 1;
        }
    }
}

void NetworkThread::Remove(Transfer* transfer) {
    curl_multi_remove_handle(multi_, transfer->Handle());
}

void NetworkThread::CollectFinished() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        const auto found = std::find_if(active_.begin(), active_.end(), [&](const auto& t) {
            return t->Handle() == message->easy_handle;
        });
        // A message for a handle no longer in active_ is ignored.
        if (found == active_.end()) {
            continue;
        }
        // The result is read before Remove, since libcurl frees the message data when the handle
        // is removed from the multi handle.
        const CURLcode code = message->data.result;
        std::unique_ptr<Transfer> transfer = std::move(*found);
        active_.erase(found);
        Remove(transfer.get());
        transfer->Finish(code);
    }
}

void NetworkThread::AbortStalled(Clock::time_point now) {
    for (size_t i = 0; i < active_.size();) {
        // A non-null reason means the transfer must end now. The index only advances when nothing
        // was erased.
        const char* reason = active_[i]->AbortReason(now);
        if (reason == nullptr) {
            ++i;
            continue;
        }
        std::unique_ptr<Transfer> transfer = std::move(active_[i]);
        active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
        Remove(transfer.get());
        transfer->Finish(CURLE_OK, reason);
    }
    // Cancelled queued transfers end here too, without waiting for a free slot in StartPending.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (const char* reason = (*it)->CancelReason()) {
            std::unique_ptr<Transfer> transfer = std::move(*it);
            it = pending_.erase(it);
            transfer->Finish(CURLE_OK, reason);
        } else {
            ++it;
        }
    }
}

void NetworkThread::RunDueTimers(Clock::time_point now) {
    std::vector<Task> due;
    // Due tasks are gathered first and run afterwards. A task may call AddTimer, and a push_back
    // into timers_ during this loop would invalidate the iterator.
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->Due(now)) {
            due.push_back(std::move(it->task));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    for (Task& task : due) {
        task();
    }
}

int NetworkThread::PollTimeoutMs(Clock::time_point now) {
    Clock::time_point next = Clock::time_point::max();
    // Pending transfers count only while a slot is free. One that is not held gives now, and so a
    // zero wait.
    if (active_.size() < kMaxActive) {
        for (const auto& transfer : pending_) {
            next =
                std::min(next, Held(*transfer, now) ? spacing_.NextStart(transfer->Host()) : now);
        }
    }
    if (!active_.empty() || !pending_.empty()) {
        next = std::min(next, now + kCancelPoll);  // cancel flags are polled
    }
    for (const auto& transfer : active_) {
        next = std::min(next, transfer->Deadline());
        if (transfer->PausedForRate()) {
            next = std::min(next, pacer_.WhenAvailable(now));
        }
    }
    for (const Timer& timer : timers_) {
        // A timer with a cancel flag is looked at every 50 ms even when its time is far off.
        next = std::min(next, timer.cancel ? std::min(timer.when, now + kCancelPoll) : timer.when);
    }
    if (next == Clock::time_point::max()) {
        return kIdleWaitMs;
    }
    if (next <= now) {
        return 0;
    }
    // Rounding up avoids waking a fraction of a millisecond early and spinning. For example, 120.3
    // ms to the next timer gives 121, or 50 when transfers are active.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::min<decltype(wait)>(wait, kIdleWaitMs));
}

void NetworkThread::ReleaseAll() {
    // Set before the last tasks run, so Start fails any transfer they submit.
    stopping_ = true;
    {
        std::lock_guard lock(mutex_);
        // Under the lock, so from here Post returns false and never wakes a multi handle that is
        // about to be released.
        closed_ = true;
    }
    // Tasks handed over before the close still run; their transfers fail at once.
    RunTasks();
    for (auto& transfer : active_) {
        Remove(transfer.get());
        transfer->Finish(CURLE_OK, "network stopped");
    }
    active_.clear();
    // Finish callbacks and timers may add new transfers or timers, so this repeats until both are
    // empty. The maximum time point makes every remaining timer due.
    while (!pending_.empty() || !timers_.empty()) {
        std::deque<std::unique_ptr<Transfer>> pending;
        pending.swap(pending_);
        for (auto& transfer : pending) {
            transfer->Finish(CURLE_OK, "network stopped");
        }
        RunDueTimers(Clock::time_point::max());
    }
    // The hook runs while the share and cookie handle still exist.
    if (exitHook_) {
        exitHook_();
    }
    // The easy handle attached to the share and the multi handle are cleaned up before the share
    // they use.
    curl_easy_cleanup(cookieHandle_);
    curl_multi_cleanup(multi_);
    curl_share_cleanup(share_);
}
