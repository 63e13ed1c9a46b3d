#pragma once
// A download job's pictures handed to an aria2 daemon: added in batches (one multicall of
// addUri), their state asked for all at once twice a second, and each picture's end reported
// back like a transfer of the job's own. The daemon writes each picture under the temporary name
// and this side renames it into place once the daemon reports it complete, so nothing partial
// ever sits under a final name. Used on the job's thread; the daemon's answers arrive through
// the job's completion queue.

#include "download/Aria2Rpc.h"
#include "download/Aria2Target.h"
#include "download/PictureTransport.h"
#include "net/CookieShare.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

struct DownloadParams;
struct PlannedPicture;

class Aria2Handoff : public PictureTransport {
public:
    // cancel: the job's stop flag; the version check gives up when it is set.
    Aria2Handoff(Aria2Target target, const DownloadParams& params,
                 std::shared_ptr<std::atomic_bool> cancel, std::shared_ptr<CompletionQueue> queue);

    // Asks the daemon for its version (waits for the answer); false with the reason, naming
    // aria2 and its address (a refused secret says "Unauthorized").
    bool Check(QString& error);
    // Queues a picture to be saved as `path` (absolute). The daemon gets the picture's header
    // lines, then the cookies the store holds for its address when it is sent (so a login made
    // meanwhile applies).
    void Send(int picture, const PlannedPicture& planned, const QString& address,
              const QString& path) override;
    // At most 200 pictures are with the daemon at once: more would only lengthen its queue.
    bool Full() const override;
    bool TakesSlots() const override { return false; }
    int Running() const override;
    // Sends the queued pictures, or asks for the state of those handed over when it is time.
    void Pump(Clock::time_point now) override;
    // When Pump has something to do next; far ahead when nothing.
    Clock::time_point NextPump(Clock::time_point now) const override;
    // An answer of the daemon (a Completion::Rpc): the pictures that ended with it.
    std::vector<TransportEnd> Take(Completion& completion) override;
    // The stop: every picture the daemon still has is removed from it (waiting for the answer);
    // one it reports complete then is placed and ends as saved, the others end as cancelled with
    // their partial files deleted; those of an add call still on its way end when its answer
    // comes.
    std::vector<TransportEnd> Stop() override;

private:
    struct Picture {
        int id = 0;
        Aria2Add add;
        QString address;  // as listed, for its cookies
        QString file;     // the final name
        QString gid;      // once handed over
        bool endedAtStop = false;
    };

    UrlRequest RpcRequest(const QByteArray& body, uint32_t timeoutMs) const;
    int Send(const QByteArray& body);
    std::optional<std::vector<Aria2Reply>> Call(const QByteArray& body, int count,
                                                uint32_t timeoutMs, QString& error) const;
    QString Describe(const QString& reason) const;
    void TakeAdded(const Completion& completion, std::vector<TransportEnd>& ended);
    void TakeStates(const Completion& completion, std::vector<TransportEnd>& ended);
    TransportEnd Completed(const Picture& picture) const;
    TransportEnd Failed(int id, const QString& reason, FetchError kind) const;
    TransportEnd EndAfterRemoval(const Picture& picture, bool complete) const;
    // Removes the pictures from the daemon and waits (a little) until it has let go of them;
    // the gids it then reports complete.
    QSet<QString> RemoveFromDaemon(const std::vector<Picture>& pictures);
    std::vector<Picture> FindStrays();
    void DeleteFiles(const Picture& picture) const;

    Aria2Target target_;
    qint64 minBytes_ = 0;
    qint64 maxBytes_ = 0;  // 0: no upper limit
    std::shared_ptr<std::atomic_bool> cancel_;
    std::shared_ptr<CompletionQueue> queue_;
    QList<StoredCookie> cookies_;
    std::vector<Picture> queued_;  // not sent yet
    std::vector<Picture> adding_;  // in the add call on its way
    std::vector<Picture> handed_;  // with the daemon
    std::vector<QString> polled_;  // the gids of the state call on its way
    int addCall_ = -1;             // the numbers of the calls on their way; -1: none
    int stateCall_ = -1;
    int nextCall_ = 0;
    Clock::time_point lastAnswer_{};  // the daemon's last; given up on long without one
    Clock::time_point nextState_{};
    bool stopped_ = false;
    bool silent_ = false;  // the daemon did not answer a call at the stop: not asked again
    QSet<int> takenBack_;  // pictures of the add call on its way that the stop took back
};

// The temporary name (a full path) the daemon writes a picture under.
QString Aria2TemporaryName(const QString& file);
