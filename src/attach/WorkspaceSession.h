#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "attach/AttachAuth.h"
#include "attach/TerminalSession.h"

namespace varnu {

class Clock;
struct Workspace;

// The agent terminal's phases: WorkspaceSession::State::Kind.
enum class WorkspacePhase {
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

// Keeps the live terminal of one workspace attached: encryption preflight, the frames of the
// agent's terminal and reconnects as the ReconnectPolicy decides, over the TerminalSession's
// LiveChannel (the socket's life, the heartbeat while the terminal is seen). Main thread only.
// Every observed value notifies through `changed()` only when it really changes.
class WorkspaceSession : public TerminalSession {
    Q_OBJECT
public:
    struct State : TerminalSessionState<State, WorkspacePhase> {
        E2EBlock block;                 // e2eBlocked
        std::optional<QString> reason;  // sessionEnded
        QString label;                  // stuck, closed
        int code = 0;                   // stuck

        static State idle() { return {}; }
        static State connecting() { return of(Kind::connecting); }
        static State awaitingE2ETrust() { return of(Kind::awaitingE2ETrust); }
        static State e2eBlocked(E2EBlock b) {
            return with(Kind::e2eBlocked, &State::block, std::move(b));
        }
        static State sessionEnded(std::optional<QString> reason) {
            return with(Kind::sessionEnded, &State::reason, std::move(reason));
        }
        static State stuck(QString label, int code) {
            State s = of(Kind::stuck);
            s.label = std::move(label);
            s.code = code;
            return s;
        }
        static State closed(QString label) {
            return with(Kind::closed, &State::label, std::move(label));
        }
        QString describe() const;
        bool operator==(const State&) const = default;
    };
    static constexpr std::chrono::milliseconds kOffScreenDebounce = LiveChannel::kOffScreenDebounce;

    WorkspaceSession(AttachAuth& auth, std::unique_ptr<EncryptionDriver> driver, Clock& clock,
                     QObject* parent = nullptr);
    ~WorkspaceSession() override;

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

    using TerminalSession::send;
    void sendRaw(const QString& text);
    // Typed text from the terminal (UTF-8): through the encryption driver, else plain when a
    // socket is open; dropped otherwise.
    void sendInput(const QByteArray& utf8) override;

    void jiggle();
    void resumeHeartbeat();
    void pauseHeartbeat();
    void paneCameOnScreen();
    void paneWentOffScreen();
    void appVisibilityChanged(bool visible);

    const State& state() const { return m_state; }
    bool painted() const { return m_painted; }
    const std::optional<AttachTarget>& target() const { return m_target; }
    // Bytes received and not yet shown: messages waiting and output not yet parsed.
    qint64 backlog() const { return m_channel.backlog(); }
    bool appVisible() const { return m_channel.appVisible(); }
    // Clear output, initial content and snapshots refused on an encrypted workspace.
    qint64 clearDropped() const { return m_clearDropped; }
    bool paneOnScreen() const { return m_channel.paneOnScreen(); }

Q_SIGNALS:
    // A transcript frame as received (UTF-8, its type read, nothing else).
    void transcriptFrame(const QByteArray& utf8);
    void attached();
    void keyReady();
    void detached();

private:
    void setState(State state) { setObserved(m_state, std::move(state)); }
    void setPainted(bool painted) { setObserved(m_painted, painted); }

    void beginConnect();
    bool isReady() const override { return m_state.kind == State::Kind::ready; }
    std::optional<QCoro::Task<>> receive(QByteArray& bytes) override;
    void handleFrame(const ServerFrame& frame) override;
    void connectSocket(bool forceRefresh) override;
    void teardownSocket() override;
    void connectAgain() override { beginConnect(); }
    void showSignedOut() override;
    void showBlocked(const E2EBlock& block) override;
    void showAwaitingTrust() override;
    void replayTooLarge() override;
    void handleClose(int numeric, const std::optional<QString>& reason) override;
    void handlePlainOutput(QByteArray content);
    void dropClear(const char* what);
    void handleAttached(const ServerFrame::Attached& attached);
    void scheduleReconnect();
    void emit_(const QString& text);
    void deliverOutput(const QString& text);
    void deliverOutputBytes(const QByteArray& utf8);

    bool m_attached = false;  // the socket said "attached"
    bool m_keyReady = false;  // and its encrypted channel has its key
    State m_state;
    std::optional<AttachTarget> m_target;
    bool m_painted = false;
    qint64 m_clearDropped = 0;
};

}  // namespace varnu
