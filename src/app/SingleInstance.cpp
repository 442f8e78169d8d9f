/*
 * Lets one copy per directory own a lock file and a local socket, while later copies hand it their
 * URL and give way. claim() prepares the folder and tries the lock: the winner becomes Primary and
 * listens, at once or when listen() is called later; a loser sends one line of JSON through
 * notifyOwner() and gets Yielded. On the owner's side acceptConnections() watches each socket and
 * readMessage() turns its line into signals. The lock guards the socket path, so it is taken
 * before listening and let go after the server closes.
 */
#include "app/SingleInstance.h"

#include <qcoro/qcorolocalsocket.h>
#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>

#include "platform/AppIdentity.h"
#include "platform/Cancellation.h"
#include "platform/Diagnostics.h"
#include "platform/PrivateFolder.h"
#include "wire/JsonReader.h"
#include "wire/RecordText.h"

namespace varnu {

namespace {
using std::chrono_literals::operator""ms;

// A later copy retries reaching the owner this long: the owner may hold the lock but still
// be on its way to listening.
constexpr int kConnectAttempts = 20;
constexpr std::chrono::milliseconds kConnectPause = 100ms;
// With the attempts and the pause above, 20 rounds of at most 500 ms and 100 ms give up after
// about 12 seconds.
constexpr int kConnectTimeoutMs = 500;
constexpr int kDisconnectTimeoutMs = 1000;
// A connection that has not sent its message by then is dropped.
constexpr std::chrono::milliseconds kIdleConnection = 5000ms;

QCoro::Task<> dropWhenIdle(Clock& clock, QPointer<QLocalSocket> socket) {
    co_await clock.sleep(kIdleConnection);
    // The socket may have disconnected and been deleted during the sleep; the pointer is then
    // null.
    if (socket)
        socket->abort();
}
}  // namespace

SingleInstance::SingleInstance(Clock& clock, QString directory, QObject* parent)
    : QObject(parent), m_clock(clock), m_directory(std::move(directory)) {}

SingleInstance::~SingleInstance() {
    release();
}

QString SingleInstance::defaultDirectory() {
    return defaultDirectory(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}

QString SingleInstance::defaultDirectory(const QString& runtime) {
    // The runtime folder is private to the user (mode 0700), which makes the names below
    // per user and keeps other users away from the socket. Without one, the shared temp
    // folder is no place for fixed names: another user could create them first.
    if (!runtime.isEmpty())
        return runtime;
    return PrivateFolder::inTemp(QString::fromLatin1(kBundleId));
}

QString SingleInstance::lockPath() const {
    return QDir(m_directory).filePath(QString::fromLatin1(kBundleId) + ".lock");
}

QString SingleInstance::socketPath() const {
    return QDir(m_directory).filePath(QString::fromLatin1(kBundleId) + ".instance");
}

QString SingleInstance::yieldText(qint64 ownerPid) {
    return QStringLiteral("already running as pid %1 — bringing it forward and exiting")
        .arg(ownerPid);
}

bool SingleInstance::tryLock(qint64& holderPid) {
    auto lock = std::make_unique<InstanceLock>(lockPath());
    if (!lock->tryLock(holderPid))
        return false;
    m_lock = std::move(lock);
    return true;
}

QCoro::Task<SingleInstance::Result> SingleInstance::claim(QString url,
                                                          std::optional<qint64> waitForPid,
                                                          Listening listening) {
    QPointer<SingleInstance> self(this);
    if (const std::optional<QString> unfit = PrivateFolder::ensure(m_directory)) {
        Diagnostics::line(QStringLiteral("[varnu] "),
                          QStringLiteral("single-instance hand-over off: ") + *unfit);
        // Without a fit folder this copy runs with neither lock nor socket, and still answers
        // Primary so that it can start.
        m_alone = true;
        co_return Result{Outcome::Primary, QCoreApplication::applicationPid()};
    }
    qint64 holder = 0;
    const auto waitUntil = m_clock.monotonic() + kRelaunchWait;
    while (!tryLock(holder)) {
        // A relaunched copy waits for the pid it was given and for no other: with waitForPid 41
        // and holder 41 it polls until kRelaunchWait has passed; with holder 99, or 0 when no name
        // was read, it yields at once.
        const bool waitingForParent = waitForPid && holder == *waitForPid;
        if (!waitingForParent || m_clock.monotonic() >= waitUntil) {
            co_await notifyOwner(url);
            co_return Result{Outcome::Yielded, holder};
        }
        co_await m_clock.sleep(kRelaunchPoll);
        // The object went away during the sleep: its members can't be used, so the URL is not
        // handed over.
        if (!self)
            co_return Result{Outcome::Yielded, holder};
    }
    if (listening == Listening::Now)
        listen();
    co_return Result{Outcome::Primary, QCoreApplication::applicationPid()};
}

void SingleInstance::listen() {
    // Without the lock, removing the socket file below could cut off a live owner.
    if (!m_lock || m_server)
        return;
    // Holding the lock, any socket file left here belongs to a copy that died.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        qCWarning(logApp) << "single-instance socket not available:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

void SingleInstance::release() {
    m_alone = false;
    // Closed before the lock goes: closing removes the socket file, and a new owner could by then
    // have made its own at the same path.
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    m_lock.reset();
}

void SingleInstance::acceptConnections() {
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        detach(dropWhenIdle(m_clock, QPointer<QLocalSocket>(socket)), "single-instance idle");
    }
}

namespace {

// What another copy says: bring the window forward, and a URL to hand on. Each member read on
// its own: one of another type is as good as absent.
struct InstanceMessage {
    bool activate = false;
    QString url;
    static InstanceMessage fromJson(const JsonReader& r) {
        InstanceMessage m;
        m.activate = readLeniently<bool>(r, "activate").value_or(false);
        m.url = readLeniently<QString>(r, "url").value_or(QString());
        return m;
    }
};

}  // namespace

void SingleInstance::readMessage(QLocalSocket* socket) {
    // Data may arrive in pieces: an unfinished line waits for the next readyRead, unless it has
    // already outgrown the limit.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessageBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxMessageBytes + 1);
    // Ends the connection after one line; the socket is deleted later from the event loop, not
    // under this call.
    socket->disconnectFromServer();
    const std::optional<InstanceMessage> message = decodeIfFits<InstanceMessage>(line.trimmed());
    if (!message)
        return;
    if (message->activate)
        Q_EMIT activationRequested();
    if (!message->url.isEmpty())
        Q_EMIT urlReceived(message->url);
}

QCoro::Task<> SingleInstance::notifyOwner(QString url) {
    QJsonObject message{{"activate", true}};
    if (!url.isEmpty())
        message.insert("url", url);
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    line.append('\n');
    // A URL that makes the line too long is dropped, so that the window is still asked to come
    // forward.
    if (line.size() > kMaxMessageBytes)
        line = QByteArray(R"({"activate":true})") + '\n';

    QLocalSocket socket;
    auto co = qCoro(&socket);
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        socket.connectToServer(socketPath());
        const bool connected = co_await co.waitForConnected(kConnectTimeoutMs);
        if (connected) {
            socket.write(line);
            socket.flush();
            socket.disconnectFromServer();
            // The disconnect may finish at once or wait for unsent bytes; leaving while some
            // remain would destroy the socket with them.
            if (socket.state() != QLocalSocket::UnconnectedState)
                co_await co.waitForDisconnected(kDisconnectTimeoutMs);
            co_return;
        }
        // Back to unconnected, so the next attempt can start a new connection.
        socket.abort();
        co_await m_clock.sleep(kConnectPause);
    }
    qCWarning(logApp) << "the running copy did not answer on the single-instance socket";
}

}  // namespace varnu
