#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/sharing/SharesCalls.h"
#include "platform/Cancellation.h"
#include "wire/WireTranscriptShares.h"

namespace varnu {

class Clock;
class ConversationLink;
class TranscriptWatchSession;

// The one store of conversation shares: those granted to the signed-in person (polled every
// 20 s while the main window shell runs `start()`), the readers of each workspace whose list
// was loaded, and the requests in flight (`busy`: a share's id while it is accepted or
// ended, a workspace's id while it is granted). It never throws: accept, end and grant answer
// one sentence for the person, or nothing when it worked or nothing was sent. Without calls
// (nobody signed in) every operation does nothing. Main thread only; `changed()` fires only
// on a real change.
class TranscriptSharesModel final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPoll{20};

    struct Watchers {
        std::vector<TranscriptShare> rows;
        bool loaded = false;
        bool notMine = false;  // the control plane refused the list: not this person's
        std::optional<QString> failure;
        bool operator==(const Watchers&) const = default;
    };

    explicit TranscriptSharesModel(Clock& clock, QObject* parent = nullptr);
    ~TranscriptSharesModel() override;

    // Makes the read-only watcher of a shared conversation, feeding the given conversation
    // (the app gives the watch socket and the reader's encrypted channel). Empty: nothing is
    // watched.
    std::function<std::unique_ptr<TranscriptWatchSession>(ConversationLink&)> makeWatcher;

    // The client every request goes through; none: nobody to ask.
    void setCalls(std::optional<SharesCalls> calls);
    bool hasCalls() const { return m_calls.has_value(); }

    const std::vector<TranscriptShare>& sharedWithMe() const { return m_sharedWithMe; }
    bool hasLoaded() const { return m_hasLoaded; }
    const QSet<QString>& busy() const { return m_busy; }
    // The readers entry of a workspace; none until its first load answered.
    std::optional<Watchers> watchers(const QString& workspaceId) const;
    // Accepted shares that can be read now, in order.
    std::vector<TranscriptShare> openable() const;
    // The first share received on the workspace, whatever its status.
    std::optional<TranscriptShare> shareOnWorkspace(const QString& workspaceId) const;

    // Empties everything (signing out, another person); answers still in flight are dropped.
    void clear();
    // The poll: a refresh now, then one 20 s after each refresh ends, until `stop()`.
    void start();
    void stop();
    bool isPolling() const { return m_polling; }

    QCoro::Task<> refresh();
    QCoro::Task<> loadWatchers(QString workspaceId);
    QCoro::Task<std::optional<QString>> accept(TranscriptShare share);
    QCoro::Task<std::optional<QString>> end(TranscriptShare share);
    // What became of a grant: granted (the workspace's readers already reloaded), refused
    // with a sentence, or not sent at all (nobody signed in, or another grant of the
    // workspace in flight), also with a sentence: an unsent grant is never a success.
    struct GrantAnswer {
        enum class Kind { granted, failed, notSent };
        Kind kind = Kind::granted;
        QString sentence;
        bool operator==(const GrantAnswer&) const = default;
        // The sentence to show, none when granted.
        std::optional<QString> failure() const {
            return kind == Kind::granted ? std::nullopt : std::optional<QString>(sentence);
        }
    };
    QCoro::Task<GrantAnswer> grant(QString workspaceId, QString email, TranscriptShareScope scope);

    static constexpr char kEmptyAddress[] =
        "Type the email address of the person who should read it.";
    static constexpr char kSignedOut[] =
        "Nothing was shared: Varnu isn't signed in. Sign in again, then share it.";
    static constexpr char kGrantInFlight[] =
        "A share of this conversation is still on its way. Wait for it, then try again.";

Q_SIGNALS:
    void changed();

private:
    void setShared(std::vector<TranscriptShare> shares);
    void setWatchers(const QString& workspaceId, Watchers entry);
    void take(const QString& key);
    void release(const QString& key);
    static QCoro::Task<> runPoll(QPointer<TranscriptSharesModel> self, Generation::Ticket ticket);
    static QCoro::Task<> runRefresh(QPointer<TranscriptSharesModel> self);
    static QCoro::Task<> runLoadWatchers(QPointer<TranscriptSharesModel> self, QString workspaceId);
    static QCoro::Task<std::optional<QString>> runAccept(QPointer<TranscriptSharesModel> self,
                                                         TranscriptShare share);
    static QCoro::Task<std::optional<QString>> runEnd(QPointer<TranscriptSharesModel> self,
                                                      TranscriptShare share);
    static QCoro::Task<GrantAnswer> runGrant(QPointer<TranscriptSharesModel> self,
                                             QString workspaceId, QString email,
                                             TranscriptShareScope scope);

    Clock& m_clock;
    std::optional<SharesCalls> m_calls;
    std::vector<TranscriptShare> m_sharedWithMe;
    bool m_hasLoaded = false;
    QHash<QString, Watchers> m_watchers;
    QSet<QString> m_busy;
    Generation m_era;   // bumped by clear(): answers of before are dropped
    Generation m_poll;  // the poll loop running
    bool m_polling = false;
};

}  // namespace varnu
