#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "attach/AttachAuth.h"
#include "attach/ShellFailure.h"
#include "attach/TerminalSession.h"
#include "wire/WireWorkspaceCommands.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class Clock;

// The plain shell's phases: ShellSession::State::Kind.
enum class ShellPhase {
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

// The plain shell of one workspace: a second attach socket (of kind shell) into the same
// workspace, running an ordinary shell in its folder on the host. Each phase of opening it has
// a deadline; a silence watchdog follows the attach; when no shell runs on the host the session
// starts one by itself, once per open. Encrypted workspaces go through the session's own
// encryption driver, exactly as the agent's terminal does (both are a TerminalSession). Main
// thread only; `changed()` fires only on a real change.
class ShellSession : public TerminalSession {
    Q_OBJECT
public:
    struct Block {
        enum class Kind { e2e, sessionOver };
        Kind kind = Kind::e2e;
        E2EBlock e2e;                                       // e2e
        WorkspaceStatus status = WorkspaceStatus::unknown;  // sessionOver
        bool operator==(const Block&) const = default;
    };
    struct State : TerminalSessionState<State, ShellPhase> {
        Block block;           // blocked
        ShellFailure failure;  // failed

        static State blocked(Block block) {
            return with(Kind::blocked, &State::block, std::move(block));
        }
        static State failed(ShellFailure failure) {
            return with(Kind::failed, &State::failure, std::move(failure));
        }
        QString describe() const;
        bool operator==(const State&) const = default;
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

    // Starts the shell process of a workspace (POST workspaces/{id}/shell); failures are
    // APIError, an answer that does not decode counts as started.
    using Spawn = std::function<QCoro::Task<ShellSpawnResponse>(QString workspaceId)>;

    ShellSession(AttachAuth& auth, std::unique_ptr<EncryptionDriver> driver, Clock& clock,
                 Spawn spawn, Workspace workspace, QObject* parent = nullptr);
    ~ShellSession() override;

    // The workspace as last handed in: stored only; the next open and the automatic start
    // read its status, every failure text its host.
    const Workspace& workspace() const { return m_workspace; }
    void setWorkspace(const Workspace& workspace);

    void open();
    void teardown();
    void manualReconnect();
    void spawnShell();
    void appVisibilityChanged(bool visible);

    // Typed bytes to the shell; bytes that are not UTF-8 are dropped whole.
    void sendInput(const QByteArray& utf8) override;

    const State& state() const { return m_state; }
    bool isSpawning() const { return m_isSpawning; }
    bool attachedAtLeastOnce() const { return m_attachedAtLeastOnce; }
    // "Reconnecting in 2s… (2/6)", only while reconnecting.
    std::optional<QString> reconnectLine() const;
    std::pair<int, int> cachedSize() const { return {m_channel.cols(), m_channel.rows()}; }

private:
    void setState(State state) { setObserved(m_state, std::move(state)); }
    void setSpawning(bool spawning) { setObserved(m_isSpawning, spawning); }
    void setAttachedAtLeastOnce(bool attached) { setObserved(m_attachedAtLeastOnce, attached); }

    void enter(State::Kind phase);
    bool isReady() const override { return m_state.kind == State::Kind::ready; }
    std::optional<QCoro::Task<>> receive(QByteArray& bytes) override;
    void handleFrame(const ServerFrame& frame) override;
    void connectSocket(bool forceRefresh) override;
    void teardownSocket() override;
    void connectAgain() override { connectSocket(false); }
    void showSignedOut() override;
    void showBlocked(const E2EBlock& block) override;
    void showAwaitingTrust() override;
    void replayTooLarge() override;
    void handleClose(int numeric, const std::optional<QString>& reason) override;
    void showOutput(const QByteArray& utf8);
    void handleAttached(const ServerFrame::Attached& attached);
    void noShellIsRunning();
    void scheduleReconnect(int minimumDelayMs);
    void armSilenceWatchdog();
    QString host() const { return m_workspace.agentHostHostname; }

    static QCoro::Task<> runPhaseDeadline(QPointer<ShellSession> self, Generation::Ticket ticket,
                                          State::Kind phase, std::chrono::milliseconds after);
    static QCoro::Task<> runSilence(QPointer<ShellSession> self, Generation::Ticket ticket);
    static QCoro::Task<> runSpawn(QPointer<ShellSession> self, Generation::Ticket ticket,
                                  Workspace copy);

    Clock& m_clock;
    Spawn m_spawn;
    Workspace m_workspace;

    State m_state;
    bool m_isSpawning = false;
    bool m_attachedAtLeastOnce = false;
    bool m_didAutoStart = false;

    // Each task the session starts is owned here (the preflight's is the TerminalSession's):
    // advancing its generation stops it, and a teardown or a new open advances them all.
    Generation m_phase;
    Generation m_silence;
    Generation m_spawnTask;
};

}  // namespace varnu
