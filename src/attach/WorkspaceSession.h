#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "attach/AttachAuth.h"
#include "attach/ClientFrame.h"
#include "attach/LiveChannel.h"
#include "attach/ReconnectPolicy.h"
#include "attach/ServerFrame.h"
#include "attach/TerminalBuffer.h"
#include "e2e/EncryptionDriver.h"
#include "platform/Cancellation.h"

namespace varnu {

class Clock;
struct Workspace;

// Keeps the live terminal of one workspace attached: encryption preflight, the frames of the
// agent's terminal and reconnects as the ReconnectPolicy decides, over a LiveChannel (the
// socket's life, the heartbeat while the terminal is seen); it owns the terminal the output
// goes into. Main thread only. Every
// observed value notifies through `changed()` only when it really changes.
class WorkspaceSession : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind {
            idle,
            connecting,
            awaitingE2ETrust,
            e2eBlocked,
            ready,
            reconnecting,
            sessionEnded,
            stuck,
            closed,
        };
        Kind kind = Kind::idle;
        E2EBlock block;                 // e2eBlocked
        bool sawOutput = false;         // ready
        int attempt = 0;                // reconnecting
        std::optional<QString> reason;  // sessionEnded
        QString label;                  // stuck, closed
        int code = 0;                   // stuck

        static State idle() { return {}; }
        static State connecting() { return of(Kind::connecting); }
        static State awaitingE2ETrust() { return of(Kind::awaitingE2ETrust); }
        static State e2eBlocked(E2EBlock b) {
            State s = of(Kind::e2eBlocked);
            s.block = std::move(b);
            return s;
        }
        static State ready(bool sawOutput) {
            State s = of(Kind::ready);
            s.sawOutput = sawOutput;
            return s;
        }
        static State reconnecting(int attempt) {
            State s = of(Kind::reconnecting);
            s.attempt = attempt;
            return s;
        }
        static State sessionEnded(std::optional<QString> reason) {
            State s = of(Kind::sessionEnded);
            s.reason = std::move(reason);
            return s;
        }
        static State stuck(QString label, int code) {
            State s = of(Kind::stuck);
            s.label = std::move(label);
            s.code = code;
            return s;
        }
        static State closed(QString label) {
            State s = of(Kind::closed);
            s.label = std::move(label);
            return s;
        }
        static State of(Kind kind) {
            State s;
            s.kind = kind;
            return s;
        }
        QString describe() const;
        bool operator==(const State&) const = default;
    };
    using Health = LiveChannel::Health;
    // The agent's refusal of something on a live connection.
    struct LiveError {
        QString code;
        std::optional<QString> message;
        bool operator==(const LiveError&) const = default;
    };

    static constexpr std::chrono::milliseconds kOffScreenDebounce = LiveChannel::kOffScreenDebounce;
    // Reading from the socket pauses while more than this waits: received messages not yet
    // decoded and output the terminal has not parsed yet.
    static constexpr qint64 kReadBacklog = LiveChannel::kReadBacklog;
    static const char kScreenClear[];  // ESC[2J ESC[3J ESC[H

    WorkspaceSession(AttachAuth& auth, std::unique_ptr<EncryptionDriver> driver, Clock& clock,
                     QObject* parent = nullptr);
    ~WorkspaceSession() override;

    // Where the attach socket of a workspace id lives, and how the health probe runs (the
    // owner asks its client; without a probe the control plane is never thought down).
    void setAttachUrl(std::function<QUrl(const QString& workspaceId)> build) {
        m_attachUrl = std::move(build);
    }
    using Probe = std::function<void(std::function<void(bool down)>)>;
    void setHealthProbe(Probe probe) { m_probe = std::move(probe); }
    // Where the transcript stands on this socket: "attached" said on the current connection,
    // and (encrypted workspaces) the channel's key ready. `attached()`, `keyReady()` and
    // `detached()` report the changes; transcript frames leave through `transcriptFrame`.
    bool isAttached() const { return m_attached; }
    bool isKeyReady() const { return m_keyReady; }
    bool isEncrypted() const { return m_target && m_target->e2eEnabled; }

    void open(const AttachTarget& target);
    void open(const Workspace& workspace);
    void teardown();
    void manualReconnect();

    // The session's terminal: output goes into it whether or not a pane shows it. A pane
    // shares it while it draws it; a teardown starts a new, empty one.
    const std::shared_ptr<TerminalBuffer>& terminal() const { return m_terminal; }
    void viewportChanged(int cols, int rows);
    void send(const ClientFrame& frame);
    void sendRaw(const QString& text);
    // Typed text from the terminal (UTF-8): through the encryption driver, else plain when a
    // socket is open; dropped otherwise.
    void sendInput(const QByteArray& utf8);

    void jiggle();
    void resumeHeartbeat();
    void pauseHeartbeat();
    void paneCameOnScreen();
    void paneWentOffScreen();
    void appVisibilityChanged(bool visible);

    const State& state() const { return m_state; }
    Health health() const { return m_channel.health(); }
    const std::optional<LiveError>& liveError() const { return m_liveError; }
    bool painted() const { return m_painted; }
    bool controlPlaneDown() const { return m_controlPlaneDown; }
    int reconnectDelayMs() const { return m_channel.reconnectDelayMs(); }
    int attempt() const { return m_channel.attempt(); }
    const std::optional<AttachTarget>& target() const { return m_target; }
    bool hasSocket() const { return m_channel.hasSocket(); }
    // For tests: the message limit of the next connection (see AttachSocket::setMaxMessage).
    void setMaxMessageForTesting(qint64 bytes) { m_channel.setMaxMessage(bytes); }
    bool hasHeartbeat() const { return m_channel.heartbeatRunning(); }
    // Bytes received and not yet shown: messages waiting and output not yet parsed.
    qint64 backlog() const { return m_channel.backlog(); }
    bool appVisible() const { return m_channel.appVisible(); }
    // Clear output, initial content and snapshots refused on an encrypted workspace.
    qint64 clearDropped() const { return m_clearDropped; }
    // The driver, for the page's encryption views.
    EncryptionDriver& encryption() const { return *m_e2e; }
    bool paneOnScreen() const { return m_channel.paneOnScreen(); }

Q_SIGNALS:
    void changed();
    // A transcript frame as received (UTF-8, its type read, nothing else).
    void transcriptFrame(const QByteArray& utf8);
    void attached();
    void keyReady();
    void detached();

private:
    void setState(State state);
    void setLiveError(std::optional<LiveError> error);
    void setPainted(bool painted);
    void setControlPlaneDown(bool down);

    void beginConnect();
    void connectSocket(bool forceRefresh);
    void teardownSocket();
    std::optional<QCoro::Task<>> receive(QByteArray& bytes);
    void handlePlainOutput(QByteArray content);
    void dropClear(const char* what);
    void processClose(int code, const std::optional<QString>& reason);
    void handle(const ServerFrame& frame);
    void handleAttached(const ServerFrame::Attached& attached);
    void handleClose(int numeric, const std::optional<QString>& reason);
    void scheduleReconnect(const ReconnectPolicy::Decision& next);
    void emit_(const QString& text);
    void deliverOutput(const QString& text);
    void deliverOutputBytes(const QByteArray& utf8);
    void makeTerminal();

    static QCoro::Task<> runPreflight(QPointer<WorkspaceSession> self, Generation::Ticket ticket,
                                      AttachTarget target);
    static QCoro::Task<> runDriven(QPointer<WorkspaceSession> self, QByteArray bytes);

    std::unique_ptr<EncryptionDriver> m_e2e;
    std::function<QUrl(const QString&)> m_attachUrl;
    Probe m_probe;
    bool m_attached = false;  // the socket said "attached"
    bool m_keyReady = false;  // and its encrypted channel has its key

    State m_state;
    std::optional<AttachTarget> m_target;
    bool m_controlPlaneDown = false;
    std::optional<LiveError> m_liveError;
    bool m_painted = false;
    std::shared_ptr<TerminalBuffer> m_terminal;
    LiveChannel m_channel;
    std::optional<QString> m_lastErrorCode;
    std::optional<QString> m_lastErrorMessage;
    qint64 m_clearDropped = 0;
    bool m_reauthConsumed = false;
    // Advancing it cancels the preflight silently.
    Generation m_preflight;
};

}  // namespace varnu
