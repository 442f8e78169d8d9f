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

#include "attach/AttachAuth.h"
#include "attach/ClientFrame.h"
#include "attach/LiveChannel.h"
#include "attach/ServerFrame.h"
#include "attach/ShellFailure.h"
#include "attach/TerminalBuffer.h"
#include "e2e/EncryptionDriver.h"
#include "platform/Cancellation.h"
#include "wire/WireWorkspaceCommands.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class Clock;

// The plain shell of one workspace: a second attach socket (of kind shell) into the same
// workspace, running an ordinary shell in its folder on the host. Each phase of opening it has
// a deadline; a silence watchdog follows the attach; when no shell runs on the host the session
// starts one by itself, once per open. Encrypted workspaces go through the session's own
// encryption driver, exactly as the agent's terminal does. It owns the terminal the output goes
// into. Main thread only; `changed()` fires only on a real change.
class ShellSession : public QObject {
    Q_OBJECT
public:
    struct Block {
        enum class Kind { e2e, sessionOver };
        Kind kind = Kind::e2e;
        E2EBlock e2e;                                       // e2e
        WorkspaceStatus status = WorkspaceStatus::unknown;  // sessionOver
        bool operator==(const Block&) const = default;
    };
    struct State {
        enum class Kind {
            idle,
            starting,
            securing,
            connecting,
            attaching,
            awaitingTrust,
            ready,
            reconnecting,
            blocked,
            failed,
        };
        Kind kind = Kind::idle;
        bool sawOutput = false;  // ready
        int attempt = 0;         // reconnecting
        Block block;             // blocked
        ShellFailure failure;    // failed

        static State of(Kind kind) {
            State s;
            s.kind = kind;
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
        static State blocked(Block block) {
            State s = of(Kind::blocked);
            s.block = std::move(block);
            return s;
        }
        static State failed(ShellFailure failure) {
            State s = of(Kind::failed);
            s.failure = std::move(failure);
            return s;
        }
        QString describe() const;
        bool operator==(const State&) const = default;
    };
    using Health = LiveChannel::Health;
    struct LiveError {
        QString code;
        std::optional<QString> message;
        // The code, then ": " and the message when there is one.
        QString label() const;
        bool operator==(const LiveError&) const = default;
    };

    // The phases' deadlines, the silence watchdog and the waits around the first attach.
    static constexpr std::chrono::seconds kStartingDeadline{20};
    static constexpr std::chrono::seconds kSecuringDeadline{25};
    static constexpr std::chrono::seconds kConnectingDeadline{15};
    static constexpr std::chrono::seconds kAttachingDeadline{15};
    static constexpr std::chrono::seconds kSilence{5};
    static constexpr std::chrono::milliseconds kJiggleDelay = LiveChannel::kJiggleDelay;
    static constexpr std::chrono::milliseconds kJiggleRestore = LiveChannel::kJiggleRestore;
    // The least waits before reconnecting after a rate limit and after a service restart.
    static constexpr int kRateLimitedWaitMs = 5000;
    static constexpr int kRestartWaitMs = 2000;
    // Reading from the socket pauses while this much waits to be shown.
    static constexpr qint64 kReadBacklog = LiveChannel::kReadBacklog;

    // Starts the shell process of a workspace (POST workspaces/{id}/shell); failures are
    // APIError, an answer that does not decode counts as started.
    using Spawn = std::function<QCoro::Task<ShellSpawnResponse>(QString workspaceId)>;
    using Probe = std::function<void(std::function<void(bool down)>)>;

    ShellSession(AttachAuth& auth, std::unique_ptr<EncryptionDriver> driver, Clock& clock,
                 Spawn spawn, Workspace workspace, QObject* parent = nullptr);
    ~ShellSession() override;

    // Where the shell socket of a workspace id lives (the control plane's by default), and
    // how the control plane's health is asked (without a probe it is never thought down).
    void setAttachUrl(std::function<QUrl(const QString& workspaceId)> build) {
        m_attachUrl = std::move(build);
    }
    void setHealthProbe(Probe probe) { m_probe = std::move(probe); }

    // The workspace as last handed in: stored only; the next open and the automatic start
    // read its status, every failure text its host.
    const Workspace& workspace() const { return m_workspace; }
    void setWorkspace(const Workspace& workspace);

    void open();
    void teardown();
    void manualReconnect();
    void spawnShell();
    void appVisibilityChanged(bool visible);

    // The terminal: output goes into it whether or not a view shows it; typing and the
    // terminal's answers leave through it. A teardown starts a new, empty one.
    const std::shared_ptr<TerminalBuffer>& terminal() const { return m_terminal; }
    // Typed bytes to the shell; bytes that are not UTF-8 are dropped whole.
    void sendInput(const QByteArray& utf8);
    void viewportChanged(int cols, int rows);

    const State& state() const { return m_state; }
    Health health() const { return m_channel.health(); }
    const std::optional<LiveError>& liveError() const { return m_liveError; }
    bool isSpawning() const { return m_isSpawning; }
    bool attachedAtLeastOnce() const { return m_attachedAtLeastOnce; }
    int reconnectDelayMs() const { return m_channel.reconnectDelayMs(); }
    bool controlPlaneDown() const { return m_controlPlaneDown; }
    int attempt() const { return m_channel.attempt(); }
    // "Reconnecting in 2s… (2/6)", only while reconnecting.
    std::optional<QString> reconnectLine() const;
    bool hasSocket() const { return m_channel.hasSocket(); }
    bool hasHeartbeat() const { return m_channel.heartbeatRunning(); }
    std::pair<int, int> cachedSize() const { return {m_channel.cols(), m_channel.rows()}; }
    // The session's own encryption driver, whose gate asks the host-trust question.
    EncryptionDriver& encryption() const { return *m_e2e; }
    // For tests: the message limit of the next connection.
    void setMaxMessageForTesting(qint64 bytes) { m_channel.setMaxMessage(bytes); }

Q_SIGNALS:
    void changed();

private:
    void setState(State state);
    void setLiveError(std::optional<LiveError> error);
    void setSpawning(bool spawning);
    void setAttachedAtLeastOnce(bool attached);
    void setControlPlaneDown(bool down);

    void enter(State::Kind phase);
    void connectSocket(bool forceRefresh);
    void teardownSocket();
    std::optional<QCoro::Task<>> receive(QByteArray& bytes);
    void closedByPeer(int code, const std::optional<QString>& reason);
    void handle(const ServerFrame& frame);
    void showOutput(const QByteArray& utf8);
    void handleAttached(const ServerFrame::Attached& attached);
    void handleClose(int numeric, const std::optional<QString>& reason);
    void noShellIsRunning();
    void scheduleReconnect(int minimumDelayMs);
    void armSilenceWatchdog();
    void send(const ClientFrame& frame);
    void makeTerminal();
    QString host() const { return m_workspace.agentHostHostname; }

    static QCoro::Task<> runPreflight(QPointer<ShellSession> self, Generation::Ticket ticket,
                                      AttachTarget target);
    static QCoro::Task<> runDriven(QPointer<ShellSession> self, QByteArray bytes);
    static QCoro::Task<> runPhaseDeadline(QPointer<ShellSession> self, Generation::Ticket ticket,
                                          State::Kind phase, std::chrono::milliseconds after);
    static QCoro::Task<> runSilence(QPointer<ShellSession> self, Generation::Ticket ticket);
    static QCoro::Task<> runSpawn(QPointer<ShellSession> self, Generation::Ticket ticket,
                                  Workspace copy);

    std::unique_ptr<EncryptionDriver> m_e2e;
    Clock& m_clock;
    Spawn m_spawn;
    Workspace m_workspace;
    std::function<QUrl(const QString&)> m_attachUrl;
    Probe m_probe;

    State m_state;
    std::optional<LiveError> m_liveError;
    bool m_controlPlaneDown = false;
    bool m_isSpawning = false;
    bool m_attachedAtLeastOnce = false;
    std::optional<QString> m_lastErrorCode;
    std::optional<QString> m_lastErrorMessage;
    bool m_reauthConsumed = false;
    bool m_didAutoStart = false;

    std::shared_ptr<TerminalBuffer> m_terminal;
    LiveChannel m_channel;
    // Each task the session starts is owned here: advancing its generation stops it, and a
    // teardown or a new open advances them all.
    Generation m_preflight;
    Generation m_phase;
    Generation m_silence;
    Generation m_spawnTask;
};

}  // namespace varnu
