#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "attach/ClientFrame.h"
#include "attach/LiveChannel.h"
#include "attach/OutputFrameScan.h"
#include "attach/ServerFrame.h"
#include "attach/TerminalBuffer.h"
#include "e2e/EncryptionDriver.h"
#include "platform/Cancellation.h"

namespace varnu {

class AttachAuth;
class Clock;

// What the two sessions' states are alike in: a phase of their own kind `K` (whose first,
// `idle`, is the default), whether the ready terminal has shown output, the reconnect's
// attempt, and the makers of those. `S` is the session's state, which adds its own phases'
// details and makers.
template <typename S, typename K>
struct TerminalSessionState {
    using Kind = K;
    Kind kind = Kind::idle;
    bool sawOutput = false;  // ready
    int attempt = 0;         // reconnecting

    static S of(Kind kind) {
        S s;
        s.kind = kind;
        return s;
    }
    // A state of `kind` with one of its details set.
    template <typename M, typename V>
    static S with(Kind kind, M S::*detail, V value) {
        S s = of(kind);
        s.*detail = std::move(value);
        return s;
    }
    static S ready(bool sawOutput) {
        S s = of(Kind::ready);
        s.sawOutput = sawOutput;
        return s;
    }
    static S reconnecting(int attempt) {
        S s = of(Kind::reconnecting);
        s.attempt = attempt;
        return s;
    }
    bool operator==(const TerminalSessionState&) const = default;
};

// What the agent's terminal and the workspace's plain shell are alike in: one attach socket (a
// LiveChannel) whose output goes into a terminal the session owns, an encryption driver that
// frames the quick reading cannot place pass through, the agent's refusals on the live
// connection, and the control plane's health asked while reconnects fail. The sessions add
// their phases, their own frames and what a close means to them. Main thread only; `changed()`
// fires only on a real change.
class TerminalSession : public QObject {
    Q_OBJECT
public:
    using Health = LiveChannel::Health;
    // The agent's refusal of something on a live connection.
    struct LiveError {
        QString code;
        std::optional<QString> message;
        // The code, then ": " and the message when there is one.
        QString label() const;
        bool operator==(const LiveError&) const = default;
    };
    // Asks the control plane's health; the answer may come later, or never.
    using Probe = std::function<void(std::function<void(bool down)>)>;

    // Reading from the socket pauses while more than this waits: received messages not yet
    // decoded and output the terminal has not parsed yet.
    static constexpr qint64 kReadBacklog = LiveChannel::kReadBacklog;

    ~TerminalSession() override;

    // Where the socket of a workspace id lives, and how the health probe runs (the owner asks
    // its client; without a probe the control plane is never thought down).
    void setAttachUrl(std::function<QUrl(const QString& workspaceId)> build) {
        m_attachUrl = std::move(build);
    }
    void setHealthProbe(Probe probe) { m_probe = std::move(probe); }

    // The terminal: output goes into it whether or not a view shows it; typing and the
    // terminal's answers leave through sendInput. A teardown starts a new, empty one.
    const std::shared_ptr<TerminalBuffer>& terminal() const { return m_terminal; }
    virtual void sendInput(const QByteArray& utf8) = 0;
    void viewportChanged(int cols, int rows) { m_channel.viewportChanged(cols, rows); }

    Health health() const { return m_channel.health(); }
    const std::optional<LiveError>& liveError() const { return m_liveError; }
    bool controlPlaneDown() const { return m_controlPlaneDown; }
    int reconnectDelayMs() const { return m_channel.reconnectDelayMs(); }
    int attempt() const { return m_channel.attempt(); }
    bool hasSocket() const { return m_channel.hasSocket(); }
    bool hasHeartbeat() const { return m_channel.heartbeatRunning(); }
    // The session's own encryption driver, for the page's encryption views.
    EncryptionDriver& encryption() const { return *m_e2e; }
    // For tests: the message limit of the next connection (see AttachSocket::setMaxMessage).
    void setMaxMessageForTesting(qint64 bytes) { m_channel.setMaxMessage(bytes); }

Q_SIGNALS:
    void changed();

protected:
    TerminalSession(AttachAuth& auth, std::unique_ptr<EncryptionDriver> driver, Clock& clock,
                    std::function<QUrl(const QString& workspaceId)> attachUrl, QObject* parent);

    // What each session decides for itself.
    // Whether it counts as attached and ready (a resumed heartbeat needs it).
    virtual bool isReady() const = 0;
    // One received message, in the channel's order (see LiveChannel::Receive).
    virtual std::optional<QCoro::Task<>> receive(QByteArray& bytes) = 0;
    // A decoded frame that is neither a pong nor an error.
    virtual void handleFrame(const ServerFrame& frame) = 0;
    virtual void connectSocket(bool forceRefresh) = 0;
    virtual void teardownSocket() = 0;
    // The wait before a reconnect is over: the last connection's errors are forgotten already.
    virtual void connectAgain() = 0;
    virtual void showSignedOut() = 0;
    // The encryption driver refuses this workspace, or waits on the person's trust in its host.
    virtual void showBlocked(const E2EBlock& block) = 0;
    virtual void showAwaitingTrust() = 0;
    // The socket closed by itself: over the message limit, or for any other reason.
    virtual void replayTooLarge() = 0;
    virtual void handleClose(int numeric, const std::optional<QString>& reason) = 0;

    // Stores an observed value; notifies only when it really changed.
    template <class T>
    void setObserved(T& field, T value) {
        if (field == value)
            return;
        field = std::move(value);
        Q_EMIT changed();
    }
    void setLiveError(std::optional<LiveError> error) {
        setObserved(m_liveError, std::move(error));
    }
    void setControlPlaneDown(bool down) { setObserved(m_controlPlaneDown, down); }
    void forgetLastError() {
        m_lastErrorCode.reset();
        m_lastErrorMessage.reset();
    }
    // The tries count from none again, and a refused token may be refreshed again.
    void startTriesAfresh() {
        m_channel.setAttempt(0);
        m_reauthConsumed = false;
    }
    // The socket goes, the errors of its connection with it, and a new connection starts.
    void reconnectNow();
    QUrl attachUrl(const QString& workspaceId) const {
        return m_attachUrl ? m_attachUrl(workspaceId) : QUrl();
    }
    // The encryption preflight of `target`, then a connect, unless the driver holds it.
    void preflight(AttachTarget target);
    // A message whose head was read and that is not plain output: frames the driver reads
    // (or that the head could not place) go through it, the rest is decoded here.
    std::optional<QCoro::Task<>> readFrame(const OutputFrameScan::Head& head, QByteArray& bytes);
    void handle(const ServerFrame& frame);
    void send(const ClientFrame& frame) { m_channel.send(frame); }
    // While reconnects fail: the control plane is thought down as the probe answers.
    void followControlPlane();
    // After giving up: `then` runs only when the probe says the control plane is down.
    void whenControlPlaneDown(std::function<void()> then);
    void makeTerminal();

    std::unique_ptr<EncryptionDriver> m_e2e;

private:
    std::function<QUrl(const QString&)> m_attachUrl;
    Probe m_probe;
    std::optional<LiveError> m_liveError;
    bool m_controlPlaneDown = false;

protected:
    // The first error frame of the current connection, which decides what its close means.
    std::optional<QString> m_lastErrorCode;
    std::optional<QString> m_lastErrorMessage;
    bool m_reauthConsumed = false;  // a refused token was already refreshed once
    std::shared_ptr<TerminalBuffer> m_terminal;
    LiveChannel m_channel;
    // Advancing it cancels the preflight silently.
    Generation m_preflight;

private:
    static QCoro::Task<> runPreflight(QPointer<TerminalSession> self, Generation::Ticket ticket,
                                      AttachTarget target);
    static QCoro::Task<> runDriven(QPointer<TerminalSession> self, QByteArray bytes);
};

}  // namespace varnu
