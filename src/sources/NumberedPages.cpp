/*
 * Fetches numbered pages ahead of the reader. Next keeps up to `ahead` asynchronous fetches in
 * flight. Their callbacks file each result by page number in a shared State under its mutex and
 * notify. Next waits for its own page, judges it with JudgePage, and either returns text or a
 * failure, or waits and resubmits that page. The destructor sets the shared cancel flag and blocks
 * until every accepted fetch has reported.
 */
#include "sources/NumberedPages.h"

#include "net/NetworkThread.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;
// Every wait wakes at least this often to poll stopped_.
constexpr auto kStopCheck = std::chrono::milliseconds(50);

}  // namespace

// What the network thread's callbacks hand back, per page number.
struct NumberedPages::State {
    struct Arrival {
        bool ok = false;
        UrlResponse response;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, Arrival> arrived;
    int inFlight = 0;
    // One flag for all of this object's requests. The destructor sets it.
    const std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
};

// ahead is at least 1, so the page Next asks for is always submitted. requested_ is the next page
// number not yet submitted.
NumberedPages::NumberedPages(RequestFor request, int firstPage, int ahead, unsigned textFlags,
                             int maxRetries, StopCheck stopped)
    : request_(std::move(request)),
      ahead_(std::max(ahead, 1)),
      textFlags_(textFlags),
      maxRetries_(maxRetries),
      stopped_(std::move(stopped)),
      next_(firstPage),
      requested_(firstPage),
      state_(std::make_shared<State>()) {}

NumberedPages::~NumberedPages() {
    state_->cancel->store(true);
    NetworkThread::Instance().Wake();
    std::unique_lock lock(state_->mutex);
    // Callbacks hold their own shared_ptr to State, so this wait keeps fetches from outliving the
    // object rather than State itself.
    state_->changed.wait(lock, [this] { return state_->inFlight == 0; });
}

void NumberedPages::Submit(int page) {
    UrlRequest request = request_(page);
    request.cancel = state_->cancel;
    const std::shared_ptr<State> state = state_;
    {
        std::lock_guard lock(state->mutex);
        // Incremented before FetchUrlAsync, so the callback's decrement can never come first.
        ++state->inFlight;
    }
    const bool accepted = FetchUrlAsync(request, 0, [state, page](UrlResponse&& response, bool ok) {
        std::lock_guard lock(state->mutex);
        state->arrived[page] = {ok, std::move(response)};
        --state->inFlight;
        state->changed.notify_all();
    });
    // A refused fetch is filed as a Stopped failure, so Next finds an arrival instead of waiting
    // forever.
    if (!accepted) {
        std::lock_guard lock(state->mutex);
        UrlResponse refused;
        refused.error = QStringLiteral("network stopped");
        refused.errorKind = FetchError::Stopped;
        state->arrived[page] = {false, refused};
        --state->inFlight;
    }
}

PageText NumberedPages::Next() {
    const int page = next_++;
    // Built again only to read its address.
    UrlRequest request = request_(page);  // the address the page is reported under
    for (int retries = 0;;) {
        // With firstPage 1 and ahead 3, the first Next submits pages 1–3 and the next one submits
        // 4. After a retry nothing new is submitted here, because requested_ is already far enough
        // ahead.
        while (requested_ < page + ahead_) {
            Submit(requested_++);
        }
        State::Arrival arrival;
        {
            std::unique_lock lock(state_->mutex);
            while (!state_->arrived.count(page)) {
                if (stopped_ && stopped_()) {
                    return {false,
                            {},
                            {request.url.trimmed(),
                             QStringLiteral("cancelled"),
                             FetchError::Cancelled,
                             0,
                             {}}};
                }
                state_->changed.wait_for(lock, kStopCheck);
            }
            arrival = std::move(state_->arrived[page]);
            state_->arrived.erase(page);
        }
        // retries tells JudgePage how many resubmissions this page has had, against maxRetries_.
        const PageVerdict verdict =
            JudgePage(request, arrival.response, arrival.ok, retries, maxRetries_);
        if (verdict.step == PageVerdict::Text) {
            PageText text;
            arrival.response.GetText(text.text, textFlags_);
            text.ok = true;
            return text;
        }
        if (verdict.step == PageVerdict::Failed) {
            return {false, {}, verdict.failure};
        }
        ++retries;
        const Clock::time_point due = Clock::now() + std::chrono::seconds(verdict.waitSeconds);
        while (Clock::now() < due) {
            if (stopped_ && stopped_()) {
                return {false,
                        {},
                        {request.url.trimmed(),
                         QStringLiteral("cancelled"),
                         FetchError::Cancelled,
                         0,
                         {}}};
            }
            std::unique_lock lock(state_->mutex);
            // Besides the timeout, arrivals of other pages also wake this wait. The loop condition
            // sends it back to waiting until due.
            state_->changed.wait_until(lock, std::min(due, Clock::now() + kStopCheck));
        }
        // Only this page is fetched again. Its new result goes into arrived under the same number.
        Submit(page);
    }
}
