#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "features/session_controls/SessionCommand.h"
#include "features/session_controls/SessionCommandCalls.h"
#include "features/session_controls/SessionConfirmation.h"
#include "platform/Cancellation.h"
#include "platform/Tone.h"

namespace varnu {

class Clock;

// The one current notice of the session commands: a sentence or two, addressed to the
// workspace a command targeted and the surface that issued it.
struct SessionNotice {
    // Only `done` notices clear themselves (after 6 s); the others stay until replaced,
    // dismissed, or a command starts.

    QUuid id;  // new for every notice
    QString text;
    Tone tone = Tone::done;
    QString workspaceId;
    SessionCommandOrigin origin = SessionCommandOrigin::pane;

    bool operator==(const SessionNotice&) const = default;
};

// The one place where session commands run; the application keeps a single instance for
// its whole life. Surfaces call `request`; the model refuses a second command while one is
// in flight, checks availability, holds a confirmation for the surfaces to present where
// the command destroys something, sends the call under its deadline, reports the outcome
// as one notice to the issuing surface and asks the application to reload. It also tells
// the control plane when an open workspace's latest activity has been seen.
//
// No error ever leaves the model: every outcome becomes a notice (a 401 is left to the
// session layer and only clears the notice; a cancelled call is silent).
class SessionControlsModel : public QObject {
    Q_OBJECT
public:
    // Idle, or running one command for one workspace from one surface.
    struct Phase {
        enum class Kind { idle, running };
        Kind kind = Kind::idle;
        SessionCommand command = SessionCommand::resume;  // while running
        QString workspaceId;                              // while running
        SessionCommandOrigin origin = SessionCommandOrigin::pane;

        bool isRunning() const { return kind == Kind::running; }
        static Phase idle() { return {}; }
        static Phase running(SessionCommand command, QString workspaceId,
                             SessionCommandOrigin origin) {
            return {Kind::running, command, std::move(workspaceId), origin};
        }
        bool operator==(const Phase&) const = default;
    };

    // Called with the new workspace after a restart (the shell opens its tab).
    using WorkspaceReplaced = std::function<void(const Workspace&)>;
    // Called with the id after a kill or delete went through.
    using WorkspaceRemoved = std::function<void(const QString&)>;
    // Awaited after most outcomes; must not throw (a throw is caught and logged). Hand out a
    // task from a member or free coroutine: never a coroutine lambda with captures.
    using NeedsReload = std::function<QCoro::Task<>()>;
    // The terminal theme the signed-in user pinned ("dark", "light", "auto", ...), if any.
    using PinnedTerminalTheme = std::function<std::optional<QString>()>;

    // The calls go through `calls` (the app's: `APISessionCommandCalls`; tests play the
    // control plane), deadlines and the notice timer run on `clock`, which must outlive it.
    SessionControlsModel(std::shared_ptr<SessionCommandCalls> calls, Clock& clock,
                         QObject* parent = nullptr);
    ~SessionControlsModel() override;

    const Phase& phase() const { return m_phase; }
    const std::optional<SessionNotice>& notice() const { return m_notice; }
    // The confirmation waiting for the person's answer; surfaces present it as a sheet.
    const std::optional<SessionConfirmation>& confirmation() const { return m_confirmation; }

    void setOnWorkspaceReplaced(WorkspaceReplaced callback);
    void setOnWorkspaceRemoved(WorkspaceRemoved callback);
    void setOnNeedsReload(NeedsReload callback);
    void setPinnedTerminalTheme(PinnedTerminalTheme callback);

    // Issues `command` on `context` from `origin`. Never fails; the result shows in phase,
    // notice and confirmation. `isDark` is the caller's appearance, which picks the
    // terminal theme of a resume when none is pinned.
    void request(SessionCommand command, const SessionContext& context, bool isDark,
                 SessionCommandOrigin origin);
    // The sheet's confirm action: clears the confirmation and runs its command, keeping the
    // files when `keepFiles` (the keep-files action of a kill or delete). While another
    // command is in flight nothing runs and the busy notice says so.
    void confirm(const SessionConfirmation& confirmation, bool keepFiles, bool isDark);
    // Surfaces cancel the pending confirmation (none), or replace it by the keep-files
    // variant of the same command; the origin of the request that set it is kept.
    void setConfirmation(std::optional<SessionConfirmation> confirmation);
    void cancelConfirmation() { setConfirmation(std::nullopt); }

    // The current notice when it is addressed to this workspace and surface, else none.
    std::optional<SessionNotice> outcome(const QString& workspaceId,
                                         SessionCommandOrigin origin) const;
    void dismissNotice();

    // Tells the control plane that the open workspace's latest activity was seen, once per
    // activity stamp (a workspace without one is acknowledged once). Never fails; a failed
    // acknowledgement is not retried for the same stamp.
    QCoro::Task<> acknowledgeOnOpen(Workspace workspace);

    // The theme a resume or restart asks for: the pinned "dark" or "light", else by the
    // appearance.
    static QString terminalTheme(const std::optional<QString>& pinned, bool isDark);

    static constexpr std::chrono::seconds kDoneNoticeLifetime{6};

Q_SIGNALS:
    void phaseChanged();
    void noticeChanged();
    void confirmationChanged();
    // After any of the three above.
    void changed();

private:
    void run(SessionCommand command, const SessionContext& context, bool keepFiles, bool isDark,
             SessionCommandOrigin origin);
    QCoro::Task<> execute(SessionCommand command, SessionContext context, bool keepFiles,
                          bool isDark, SessionCommandOrigin origin);
    QCoro::Task<> expireNotice(QUuid noticeId, Generation::Ticket ticket);
    // The notice of a request made while a command is in flight.
    void showBusy(const QString& workspaceId, SessionCommandOrigin origin);
    void show(QString text, Tone tone, const QString& workspaceId, SessionCommandOrigin origin);
    void setPhase(Phase phase);
    void setNotice(std::optional<SessionNotice> notice);

    Phase m_phase;
    std::optional<SessionNotice> m_notice;
    std::optional<SessionConfirmation> m_confirmation;
    WorkspaceReplaced m_onWorkspaceReplaced;
    WorkspaceRemoved m_onWorkspaceRemoved;
    NeedsReload m_onNeedsReload;
    PinnedTerminalTheme m_pinnedTerminalTheme;
    // Shared with the calls in flight, so a call can finish after the model is gone.
    std::shared_ptr<SessionCommandCalls> m_calls;
    Clock& m_clock;
    // Bumped whenever the notice is replaced or cleared: a done notice's timer only clears
    // the notice it was started for.
    Generation m_noticeTimer;
    // The last activity stamp acknowledged per workspace (none: a workspace without one).
    std::map<QString, std::optional<QDateTime>> m_acknowledged;
    SessionCommandOrigin m_confirmationOrigin = SessionCommandOrigin::pane;
};

}  // namespace varnu
