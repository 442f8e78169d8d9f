/*
 * Runs session commands one at a time and turns each ending into a notice, a clear or silence. A
 * command enters through request(), which either runs it at once or parks a confirmation that
 * confirm() later runs. run() marks the phase as running and starts execute(), which awaits the
 * call under a deadline, settles an Outcome, reports it, fires the callbacks, awaits the reload
 * and only then returns to idle. The phase is thus the lock that keeps a second command out.
 * Notices share one slot and one timer generation, so replacing a notice also disarms the timer of
 * the previous one.
 */
#include "features/session_controls/SessionControlsModel.h"

#include <QPointer>

#include "features/session_controls/SessionOutcomeTexts.h"
#include "platform/Clock.h"
#include "platform/Deadline.h"
#include "platform/Diagnostics.h"
#include "wire/APIError.h"

namespace varnu {

namespace {

using Tone = Tone;

// How one command ended, decided before anything is reported.
struct Outcome {
    // notice shows text, clear removes the current notice without a new one, and silent leaves the
    // notice as it is. Silent is the default, so a call that throws before an outcome is assigned
    // reports nothing unless a catch block decides otherwise.
    enum class Kind { notice, clear, silent };
    Kind kind = Kind::silent;
    QString text;
    Tone tone = Tone::done;
    bool reload = false;
    std::optional<Workspace> replacedBy;
    bool removed = false;

    // Leaves replacedBy and removed unset; execute() fills them in afterwards, and only on the
    // success paths that need them.
    static Outcome notice(QString text, Tone tone, bool reload) {
        Outcome o;
        o.kind = Kind::notice;
        o.text = std::move(text);
        o.tone = tone;
        o.reload = reload;
        return o;
    }
};

QString removedKeepingFiles(const SessionContext& context) {
    return QStringLiteral("Removed from Varnu. The directory on ") +
           context.workspace.agentHostHostname + QStringLiteral(" was left exactly as it was.");
}

}  // namespace

SessionControlsModel::SessionControlsModel(std::shared_ptr<SessionCommandCalls> calls, Clock& clock,
                                           QObject* parent)
    : QObject(parent), m_calls(std::move(calls)), m_clock(clock) {}

SessionControlsModel::~SessionControlsModel() = default;

void SessionControlsModel::setOnWorkspaceReplaced(WorkspaceReplaced callback) {
    m_onWorkspaceReplaced = std::move(callback);
}

void SessionControlsModel::setOnWorkspaceRemoved(WorkspaceRemoved callback) {
    m_onWorkspaceRemoved = std::move(callback);
}

void SessionControlsModel::setOnNeedsReload(NeedsReload callback) {
    m_onNeedsReload = std::move(callback);
}

void SessionControlsModel::setPinnedTerminalTheme(PinnedTerminalTheme callback) {
    m_pinnedTerminalTheme = std::move(callback);
}

// An absent pin, or a pinned value other than "dark" and "light", falls back to the appearance.
// For example, a pinned "auto" with isDark true gives "dark".
QString SessionControlsModel::terminalTheme(const std::optional<QString>& pinned, bool isDark) {
    if (pinned == QStringLiteral("dark") || pinned == QStringLiteral("light"))
        return *pinned;
    return isDark ? QStringLiteral("dark") : QStringLiteral("light");
}

void SessionControlsModel::request(SessionCommand command, const SessionContext& context,
                                   bool isDark, SessionCommandOrigin origin) {
    const QString& workspaceId = context.workspace.id;
    // One command at a time in the whole application; a request meanwhile is dropped, and
    // the busy notice names the command in flight.
    if (m_phase.isRunning()) {
        showBusy(workspaceId, origin);
        return;
    }
    // Checked when the command is requested, not again in confirm(). An unavailable command must
    // come with a reason, since it is dereferenced here to become the notice.
    const CommandAvailability available = availability(command, context, m_clock.now());
    if (!available.isAvailable()) {
        show(*available.reason, Tone::waiting, workspaceId, origin);
        return;
    }
    if (std::optional<SessionConfirmation> confirmation =
            SessionConfirmation::make(command, context, SessionCommandIntent::standard)) {
        // Stored before setConfirmation(), whose signals may run slots at once. confirm() later
        // reads this origin, because a confirmation does not carry one itself.
        m_confirmationOrigin = origin;
        setConfirmation(std::move(confirmation));
        return;
    }
    // Reached only when make() returned no confirmation, which is the case for resume. No files
    // are at stake, so keepFiles is false.
    run(command, context, false, isDark, origin);
}

void SessionControlsModel::confirm(const SessionConfirmation& confirmation, bool keepFiles,
                                   bool isDark) {
    // The sheet may hand over the model's own value: copy before clearing it.
    const SessionCommand command = confirmation.command;
    const SessionContext context = confirmation.context;
    // Cleared before the running check, so the sheet goes away even when the command is then
    // refused as busy.
    setConfirmation(std::nullopt);
    // Confirmed while another command runs: the person hears why nothing happens, on the
    // surface that asked.
    if (m_phase.isRunning()) {
        showBusy(context.workspace.id, m_confirmationOrigin);
        return;
    }
    run(command, context, keepFiles, isDark, m_confirmationOrigin);
}

void SessionControlsModel::setConfirmation(std::optional<SessionConfirmation> confirmation) {
    // Every built confirmation has new ids, so this skips only the same value set again or
    // clearing when none is pending. Building a second sheet for the same command does signal.
    if (m_confirmation == confirmation)
        return;
    m_confirmation = std::move(confirmation);
    Q_EMIT confirmationChanged();
    Q_EMIT changed();
}

std::optional<SessionNotice> SessionControlsModel::outcome(const QString& workspaceId,
                                                           SessionCommandOrigin origin) const {
    // Both parts must match: a notice caused from one surface stays hidden on another surface that
    // shows the same workspace.
    if (m_notice && m_notice->workspaceId == workspaceId && m_notice->origin == origin)
        return m_notice;
    return std::nullopt;
}

void SessionControlsModel::dismissNotice() {
    // Cancelling invalidates the outstanding ticket, so an expireNotice() still asleep does
    // nothing when it wakes.
    m_noticeTimer.cancel();
    setNotice(std::nullopt);
}

void SessionControlsModel::run(SessionCommand command, const SessionContext& context,
                               bool keepFiles, bool isDark, SessionCommandOrigin origin) {
    if (m_phase.isRunning())
        return;
    dismissNotice();
    // Must come before execute() starts. A QCoro task runs eagerly up to its first suspension, so
    // it could finish and set idle straight away; setting running afterwards would then block all
    // later commands.
    setPhase(Phase::running(command, context.workspace.id, origin));
    detach(execute(command, context, keepFiles, isDark, origin), "session command");
}

// The context is taken by value because the coroutine outlives the call to run(), and references
// to the caller's data could dangle after the first suspension.
QCoro::Task<> SessionControlsModel::execute(SessionCommand command, SessionContext context,
                                            bool keepFiles, bool isDark,
                                            SessionCommandOrigin origin) {
    // The model may be destroyed while the call is awaited. The guarded pointer detects that, and
    // the copies taken below let the call proceed without touching members.
    QPointer<SessionControlsModel> self(this);
    const std::shared_ptr<SessionCommandCalls> calls = m_calls;
    Clock* clock = &m_clock;
    const QString id = context.workspace.id;
    const std::chrono::milliseconds limit = sessionCommandDeadline(command);
    // Resolved before the first await, so the theme is the one pinned when the command started.
    // Only resume and restart use it.
    const RespawnRequest respawn{
        terminalTheme(m_pinnedTerminalTheme ? m_pinnedTerminalTheme() : std::nullopt, isDark)};

    Outcome outcome;
    try {
        switch (command) {
            case SessionCommand::resume: {
                QCoro::Task<> call = calls->resume(id, respawn);
                QCoro::Task<> raced = withDeadline(*clock, limit, std::move(call));
                co_await std::move(raced);
                outcome = Outcome::notice(
                    QStringLiteral(
                        "Resumed. Same id, same folder — the terminal reattaches on its own."),
                    Tone::done, true);
                break;
            }
            case SessionCommand::restart: {
                QCoro::Task<std::optional<Workspace>> call = calls->restart(id, respawn);
                QCoro::Task<std::optional<Workspace>> raced =
                    withDeadline(*clock, limit, std::move(call));
                std::optional<Workspace> fresh = co_await std::move(raced);
                // An empty result still counts as a successful restart. Without the new workspace
                // there is nothing to hand to the replaced callback, so the notice asks for a
                // manual refresh and waits instead of expiring.
                if (fresh) {
                    outcome = Outcome::notice(QStringLiteral("Restarted as a new workspace."),
                                              Tone::done, true);
                    outcome.replacedBy = std::move(fresh);
                } else {
                    outcome = Outcome::notice(
                        QStringLiteral("Restarted, but Varnu couldn't read the new workspace "
                                       "back. It has a different id now — refresh the list and "
                                       "open it from there."),
                        Tone::waiting, true);
                }
                break;
            }
            case SessionCommand::terminate: {
                QCoro::Task<> call = calls->terminate(id);
                QCoro::Task<> raced = withDeadline(*clock, limit, std::move(call));
                co_await std::move(raced);
                // The waiting tone keeps this notice up, because the call's return only means that
                // the stop was sent. removed stays false, so the removed callback does not fire.
                outcome = Outcome::notice(
                    QStringLiteral("Stop sent. The agent shuts the session down in the "
                                   "background — the row updates on the next refresh."),
                    Tone::waiting, true);
                break;
            }
            case SessionCommand::kill:
            case SessionCommand::del: {
                const bool kill = command == SessionCommand::kill;
                // Kill and delete share one call and differ only in the first option. Killing with
                // files kept passes {true, true}, and the keep-files text then takes precedence
                // over "Killed and removed."
                QCoro::Task<> call = calls->remove(id, DeleteWorkspaceOptions{kill, keepFiles});
                QCoro::Task<> raced = withDeadline(*clock, limit, std::move(call));
                co_await std::move(raced);
                QString text = keepFiles ? removedKeepingFiles(context)
                               : kill    ? QStringLiteral("Killed and removed.")
                                         : QStringLiteral("Deleted.");
                outcome = Outcome::notice(std::move(text), Tone::done, true);
                outcome.removed = true;
                break;
            }
        }
    } catch (const APIError& e) {
        // Only the kind changes for a 401, so reload and removed stay false and no callback fires.
        // Other failures, unless cancelled, ask for a reload as well as showing the text.
        if (e.status == 401)
            outcome.kind = Outcome::Kind::clear;  // the session layer deals with it
        else if (!e.isCancelled())
            outcome =
                Outcome::notice(sessionCommandFailureText(e, command, context), Tone::failed, true);
    } catch (const DeadlineExceeded&) {
        // The late answer, if any, is dropped.
        outcome = Outcome::notice(sessionCommandTimeoutText(command, context), Tone::waiting, true);
    } catch (const Cancelled&) {
    } catch (const std::exception& e) {
        outcome =
            Outcome::notice(sessionCommandIncompleteText(command, QString::fromUtf8(e.what())),
                            Tone::failed, false);
    } catch (...) {
        outcome = Outcome::notice(
            sessionCommandIncompleteText(command, QStringLiteral("an unexpected error")),
            Tone::failed, false);
    }
    // From here on members are used, so a model destroyed during the call must stop here.
    if (!self)
        co_return;

    if (outcome.kind == Outcome::Kind::notice)
        show(outcome.text, outcome.tone, id, origin);
    else if (outcome.kind == Outcome::Kind::clear)
        dismissNotice();
    if (outcome.replacedBy && m_onWorkspaceReplaced) {
        // The callback is copied before it is called, so it stays alive even if it replaces the
        // stored one or destroys the model while it runs. The same pattern protects the two
        // callbacks below, and self is tested again before each.
        const WorkspaceReplaced replaced = m_onWorkspaceReplaced;
        replaced(*outcome.replacedBy);
    }
    if (self && outcome.removed && m_onWorkspaceRemoved) {
        const WorkspaceRemoved removed = m_onWorkspaceRemoved;
        removed(id);
    }
    if (self && outcome.reload && m_onNeedsReload) {
        const NeedsReload reload = m_onNeedsReload;
        try {
            QCoro::Task<> reloading = reload();
            co_await std::move(reloading);
        } catch (const std::exception& e) {
            qCWarning(logApp) << "reload after a session command failed:" << e.what();
        }
    }
    // Going idle last means that a command requested during the reload is still refused as busy. A
    // failed reload is logged and does not keep the phase running.
    if (self)
        setPhase(Phase::idle());
}

// Names the command in flight but is addressed to the workspace and surface that asked, which may
// differ from those of the running command.
void SessionControlsModel::showBusy(const QString& workspaceId, SessionCommandOrigin origin) {
    show(title(m_phase.command) + QStringLiteral(" is still running. Give it a moment."),
         Tone::waiting, workspaceId, origin);
}

void SessionControlsModel::show(QString text, Tone tone, const QString& workspaceId,
                                SessionCommandOrigin origin) {
    SessionNotice notice{QUuid::createUuid(), std::move(text), tone, workspaceId, origin};
    // Cancelled before the new notice is set, so the old timer cannot act on it. The id is copied
    // first because the notice is moved into place.
    m_noticeTimer.cancel();
    const QUuid id = notice.id;
    setNotice(std::move(notice));
    // Only a done notice starts a timer; waiting and failed notices remain until something
    // replaces or dismisses them.
    if (tone == Tone::done)
        detach(expireNotice(id, m_noticeTimer.begin()), "session notice timer");
}

QCoro::Task<> SessionControlsModel::expireNotice(QUuid noticeId, Generation::Ticket ticket) {
    QPointer<SessionControlsModel> self(this);
    QCoro::Task<> wait = m_clock.sleep(kDoneNoticeLifetime);
    co_await std::move(wait);
    // A stale ticket means that the notice was replaced or dismissed during the sleep. The id
    // comparison below additionally ties the clearing to the very notice this timer was started
    // for.
    if (!self || !m_noticeTimer.isCurrent(ticket))
        co_return;
    if (m_notice && m_notice->id == noticeId)
        setNotice(std::nullopt);
}

// Skips a stamp at or before the recorded one. With 10:00 recorded, 10:00 sends nothing and 10:05
// is sent; a record without a stamp is superseded by the first real one. Members are touched only
// before the await, so no guard is needed after it.
QCoro::Task<> SessionControlsModel::acknowledgeOnOpen(Workspace workspace) {
    const std::optional<QDateTime> stamp = workspace.lastActivity;
    const auto seen = m_acknowledged.find(workspace.id);
    // No stamp counts as the distant past: anything recorded is at or after it.
    if (seen != m_acknowledged.end() && (!stamp || (seen->second && *seen->second >= *stamp)))
        co_return;
    // Recorded before sending, so the same stamp is never sent twice, even after a failure.
    m_acknowledged[workspace.id] = stamp;
    const std::shared_ptr<SessionCommandCalls> calls = m_calls;
    try {
        QCoro::Task<> call = calls->acknowledgeAttention(workspace.id);
        co_await std::move(call);
    } catch (...) {
        // Nobody is told: the badge clears on the next activity or acknowledgement.
    }
}

void SessionControlsModel::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    Q_EMIT phaseChanged();
    Q_EMIT changed();
}

// Does not touch the timer; callers that replace or dismiss a notice cancel it first. A repeated
// sentence still signals, because each notice has its own id.
void SessionControlsModel::setNotice(std::optional<SessionNotice> notice) {
    if (m_notice == notice)
        return;
    m_notice = std::move(notice);
    Q_EMIT noticeChanged();
    Q_EMIT changed();
}

}  // namespace varnu
