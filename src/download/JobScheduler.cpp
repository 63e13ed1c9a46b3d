/*
 * Chooses which picture or list page starts next. Pictures wait first-in first-out; delayed ones
 * wait by due time, and a host's delay holds back the front of the queue until it passes. List
 * pages are tracked per album as either ready or paused until a time, and MoveDuePages turns due
 * pauses into ready ones. NextWake tells the caller the earliest moment anything could start.
 */
#include "download/JobScheduler.h"

#include <algorithm>

// A budget of 0 becomes 1, and 40 becomes 15.
JobScheduler::JobScheduler(int budget) : budget_(std::clamp(budget, 1, 15)) {}

void JobScheduler::Queue(int picture, const QString& host) {
    waiting_.push_back({picture, host});
}

void JobScheduler::Delay(int picture, Clock::time_point due, const QString& host) {
    delayed_.emplace(due, picture);
    Clock::time_point& until = hostWaitsUntil_[host];
    // A host's wait only grows, to the latest due time, until NextPicture clears it.
    until = std::max(until, due);
}

std::optional<int> JobScheduler::NextPicture(Clock::time_point now) {
    // Due delayed pictures go ahead of the queue and ignore host waits.
    if (!delayed_.empty() && delayed_.begin()->first <= now) {
        const int picture = delayed_.begin()->second;
        delayed_.erase(delayed_.begin());
        return picture;
    }
    if (waiting_.empty()) {
        return std::nullopt;
    }
    // Only the front is checked, so its host's wait holds back every picture behind it.
    const auto wait = hostWaitsUntil_.constFind(waiting_.front().host);
    if (wait != hostWaitsUntil_.constEnd()) {
        if (*wait > now) {
            return std::nullopt;
        }
        // An expired wait is dropped so it no longer affects NextWake.
        hostWaitsUntil_.erase(wait);
    }
    const int picture = waiting_.front().picture;
    waiting_.pop_front();
    return picture;
}

// Delayed pictures come first in due order, then the queue; host waits and pages are left as they
// are.
std::vector<int> JobScheduler::TakeAll() {
    std::vector<int> all;
    for (const auto& [due, picture] : delayed_) {
        all.push_back(picture);
    }
    for (const Queued& waiting : waiting_) {
        all.push_back(waiting.picture);
    }
    delayed_.clear();
    waiting_.clear();
    return all;
}

// Each album sits in at most one of the ready and paused sets.
void JobScheduler::PageReady(int album) {
    pausedPages_.erase(album);
    readyPages_.insert(album);
}

void JobScheduler::PagePaused(int album, Clock::time_point due) {
    readyPages_.erase(album);
    pausedPages_[album] = due;
}

void JobScheduler::PageNotReady(int album) {
    readyPages_.erase(album);
    pausedPages_.erase(album);
}

std::optional<int> JobScheduler::FirstReadyPage() const {
    if (readyPages_.empty()) {
        return std::nullopt;
    }
    return *readyPages_.begin();
}

void JobScheduler::MoveDuePages(Clock::time_point now) {
    for (auto it = pausedPages_.begin(); it != pausedPages_.end();) {
        if (it->second <= now) {
            readyPages_.insert(it->first);
            it = pausedPages_.erase(it);
        } else {
            ++it;
        }
    }
}

JobScheduler::Clock::time_point JobScheduler::NextWake(Clock::time_point now,
                                                       bool picturesCanStart) const {
    // Capped at one hour. With the budget full, only paused pages count; otherwise, for a page due
    // in 5 s and a picture due in 2 s, the result is now plus 2 s.
    Clock::time_point next = now + std::chrono::hours(1);
    for (const auto& [album, due] : pausedPages_) {
        next = std::min(next, due);
    }
    if (!picturesCanStart) {
        return next;
    }
    if (!delayed_.empty()) {
        next = std::min(next, delayed_.begin()->first);
    }
    if (!waiting_.empty()) {
        const auto wait = hostWaitsUntil_.constFind(waiting_.front().host);
        if (wait != hostWaitsUntil_.constEnd()) {
            next = std::min(next, *wait);
        }
    }
    return next;
}
