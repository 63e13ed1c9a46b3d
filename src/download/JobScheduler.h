#pragma once
// The request budget of a download job and what goes next when a slot is free: list pages of the
// albums being listed, and the pictures waiting for a transfer. It knows pictures and albums by
// their numbers only; the job decides what each is.
//
// At most `budget` requests are in flight, list pages and pictures together. A list page goes
// first while fewer than four pictures per slot wait, so the transfers never wait for the
// listing; otherwise the oldest waiting picture goes. A picture whose retry pause is over goes
// before the waiting ones; a host that asked to wait (Retry-After) holds back the pictures after
// it. Used on the job's thread.

#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

class JobScheduler {
public:
    using Clock = std::chrono::steady_clock;

    explicit JobScheduler(int budget);

    int budget() const { return budget_; }
    bool HasSlot() const { return inFlight_ < budget_; }
    int InFlight() const { return inFlight_; }
    // A request took a slot, or gave its slot back.
    void Took() { ++inFlight_; }
    void Gave() { --inFlight_; }
    // Whether a free slot goes to a list page before a waiting picture.
    bool ListFirst() const { return static_cast<int>(waiting_.size()) < 4 * budget_; }

    // Pictures.
    void Queue(int picture, const QString& host);
    // The picture is asked for again at `due`; its host holds the others back until then.
    void Delay(int picture, Clock::time_point due, const QString& host);
    // The next picture to start now, if one may: a due delayed one, else the oldest waiting one
    // unless its host asked to wait.
    std::optional<int> NextPicture(Clock::time_point now);
    int Waiting() const { return static_cast<int>(waiting_.size()); }
    // Every picture that waits or is delayed (the stop), in the order they would have gone.
    std::vector<int> TakeAll();

    // List pages, by album number.
    void PageReady(int album);
    void PagePaused(int album, Clock::time_point due);
    void PageNotReady(int album);
    bool IsPageReady(int album) const { return readyPages_.count(album) != 0; }
    // The first album (in album order) whose page may go now.
    std::optional<int> FirstReadyPage() const;
    // Paused pages whose time has come become ready.
    void MoveDuePages(Clock::time_point now);

    // When something becomes due: a paused page, a delayed picture or a host's wait (these only
    // while a picture could start: one that cannot start would wake the job for nothing).
    Clock::time_point NextWake(Clock::time_point now, bool picturesCanStart) const;

private:
    struct Queued {
        int picture;
        QString host;
    };

    const int budget_;
    int inFlight_ = 0;
    std::deque<Queued> waiting_;
    std::multimap<Clock::time_point, int> delayed_;  // due -> picture
    QHash<QString, Clock::time_point> hostWaitsUntil_;
    std::set<int> readyPages_;
    std::map<int, Clock::time_point> pausedPages_;  // album -> due
};
