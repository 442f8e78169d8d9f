#pragma once

#include <qcoro/qcorotask.h>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "app/InstanceLock.h"
#include "platform/Clock.h"

namespace varnu {

// Keeps one copy of the app per user. The first copy holds a lock file for its whole life
// and listens on a local socket beside it, both in the user's private runtime folder and
// named after the bundle id. A later copy finds the lock held, tells the holder to come
// forward (handing over the URL it was started with) and yields.
//
// When the folder is not private to the user (another local user could take the names
// first), the hand-over is off: this copy runs on its own, says so in one line on standard
// error, and holds neither a lock nor a socket.
//
// The lock file, not the socket, decides who is first: it names the holder's pid (so the
// yielding copy can say whom it yields to), survives a holder that is still starting up
// and has no socket yet, and is recognised as stale when its holder died.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Primary, Yielded };
    struct Result {
        Outcome outcome = Outcome::Primary;
        qint64 ownerPid = 0;  // for Yielded: the copy that keeps running
        bool operator==(const Result&) const = default;
    };

    // How long a relaunched copy waits for the copy that started it to let go.
    static constexpr std::chrono::milliseconds kRelaunchWait{5000};
    static constexpr std::chrono::milliseconds kRelaunchPoll{100};
    // A handed-over message larger than this is dropped.
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;

    // `directory` holds the lock and the socket; the default is the user's runtime folder.
    explicit SingleInstance(Clock& clock, QString directory = defaultDirectory(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Qt's runtime folder for the user, or a per-user folder in the temp folder when Qt has
    // none (the testable form takes the runtime folder).
    static QString defaultDirectory();
    static QString defaultDirectory(const QString& runtime);
    QString lockPath() const;
    QString socketPath() const;

    // Decides whether this copy runs. `waitForPid` is the copy that relaunched this one:
    // while it still holds the lock, this copy waits (at most kRelaunchWait) before it
    // decides, so a relaunch never ends with both copies gone. On Yielded the older copy
    // has been asked to come forward and given `url` (when not empty).
    //
    // With `Listening::Later` a primary copy holds the lock but opens its socket only when
    // listen() is called: a later copy started meanwhile keeps trying to reach it (as it
    // does while a holder is still starting up), so start-up may put the socket off until
    // its window is up.
    enum class Listening { Now, Later };
    QCoro::Task<Result> claim(QString url, std::optional<qint64> waitForPid,
                              Listening listening = Listening::Now);
    // Opens the socket of a primary copy that claimed with Listening::Later (once).
    void listen();

    bool isPrimary() const { return m_lock != nullptr || m_alone; }
    // Lets go of the lock and the socket (a relaunch does this before quitting).
    void release();

    // The line a yielding copy writes after "[varnu] ".
    static QString yieldText(qint64 ownerPid);

Q_SIGNALS:
    // A later copy asked this one to come forward.
    void activationRequested();
    // A later copy was started with this URL (links, single sign-on callbacks).
    void urlReceived(const QString& url);

private:
    bool tryLock(qint64& holderPid);
    void acceptConnections();
    void readMessage(QLocalSocket* socket);
    QCoro::Task<> notifyOwner(QString url);

    Clock& m_clock;
    QString m_directory;
    std::unique_ptr<InstanceLock> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_alone = false;  // running without the hand-over
};

}  // namespace varnu
