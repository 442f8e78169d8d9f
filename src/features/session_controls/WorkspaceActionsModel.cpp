/*
 * Builds the rows of the workspace actions popover as plain values and carries out the one that is
 * clicked. Rows are computed from the target, the presenter's extras and the given time, so they
 * are a snapshot and must be built again when any of these change. A click is then judged by the
 * row as it was built: its disabled flag and kind decide whether anything runs, whether the
 * popover closes first and which callback or model gets the work.
 */
#include "features/session_controls/WorkspaceActionsModel.h"

#include "features/session_controls/SessionCommandItemsModel.h"

namespace varnu {

namespace {

using Kind = WorkspaceActionRow::Kind;

// Starts from the row's defaults: no command, no danger, enabled, and closing the popover on
// click. Callers change just what differs. Glyph and label must be UTF-8.
WorkspaceActionRow fixedRow(Kind kind, const char* glyph, const char* label, const QString& hint) {
    WorkspaceActionRow row;
    row.kind = kind;
    row.glyph = QString::fromUtf8(glyph);
    row.label = QString::fromUtf8(label);
    row.hint = hint;
    return row;
}

WorkspaceActionRow renameRow(const SessionCommandTarget& target) {
    WorkspaceActionRow row =
        fixedRow(Kind::rename, "pencil", "Rename",
                 QStringLiteral("Yours to name — nothing on the host changes"));
    // A target without a rename callback still gets the row, greyed out, so the list keeps its
    // shape.
    row.disabled = !target.onRename;
    return row;
}

// The hint for a command that can run. Kill has two because on an ended workspace it merely takes
// the row off the list, while on a live one it forces the removal.
QString commandHint(SessionCommand command, bool isTerminal) {
    switch (command) {
        case SessionCommand::resume:
            return QStringLiteral("Same id, same folder — the conversation continues");
        case SessionCommand::restart:
            return QStringLiteral("Same config, fresh session");
        case SessionCommand::terminate:
            return QStringLiteral("Ends the session; files stay where they are");
        case SessionCommand::kill:
            return isTerminal ? QStringLiteral("The folder on the host stays exactly as it is")
                              : QStringLiteral("Force remove no matter what");
        case SessionCommand::del:
            return QStringLiteral("Remove a finished workspace from Varnu");
    }
    return {};
}

// Kill loses its danger look on an ended workspace, matching its "Remove from list" label. A value
// outside the listed commands counts as dangerous, the cautious choice.
bool isDanger(SessionCommand command, bool isTerminal) {
    switch (command) {
        case SessionCommand::resume:
            return false;
        case SessionCommand::kill:
            return !isTerminal;
        case SessionCommand::restart:
        case SessionCommand::terminate:
        case SessionCommand::del:
            return true;
    }
    return true;
}

}  // namespace

QString workspaceActionLabel(SessionCommand command, bool terminal) {
    if (command == SessionCommand::kill && terminal)
        return QStringLiteral("Remove from list");
    return title(command);
}

WorkspaceActionRow workspaceCommandRow(SessionCommand command, const SessionCommandTarget& target,
                                       const QDateTime& now) {
    const bool terminal = isTerminal(target.context.workspace.status);
    const CommandAvailability answer = availability(command, target.context, now);
    // Without a controls model nothing can be requested, so treat it like a busy one.
    const bool busy = !target.controls || target.controls->phase().isRunning();
    WorkspaceActionRow row;
    row.kind = Kind::command;
    row.command = command;
    row.glyph = systemImage(command);
    row.label = workspaceActionLabel(command, terminal);
    // A reason for being unavailable replaces the usual hint. Being busy gives no reason, so a row
    // disabled just because another command is running keeps its normal hint.
    row.hint = answer.reason.value_or(commandHint(command, terminal));
    row.danger = isDanger(command, terminal);
    row.disabled = !answer.isAvailable() || busy;
    return row;
}

WorkspaceActionRow workspaceNotifyRow(const SessionCommandTarget& target) {
    const NotificationSubscriptions* subs = target.notifications;
    const QString& id = target.context.workspace.id;
    // Without a subscriptions object this is false, so the row reads "Notify me" with the plain
    // bell and is disabled below.
    const bool on = subs && subs->isSubscribed(id);
    WorkspaceActionRow row = fixedRow(Kind::notifications, on ? "bell.slash" : "bell",
                                      on ? "Mute notifications" : "Notify me",
                                      QStringLiteral("Notification when it needs you"));
    // Also disabled while a change for this workspace is under way, so a second click can't start
    // another one on top of it.
    row.disabled = !subs || subs->isChanging(id);
    row.dismisses = false;
    return row;
}

std::vector<WorkspaceActionRow> workspaceActionRows(const SessionCommandTarget& target,
                                                    const WorkspaceActionsExtras& extras,
                                                    const QDateTime& now) {
    std::vector<WorkspaceActionRow> rows;
    rows.push_back(renameRow(target));
    rows.push_back(workspaceNotifyRow(target));
    if (extras.isLive && extras.canRefreshViewport) {
        // A default-constructed row is a divider, here and below.
        rows.push_back(WorkspaceActionRow{});
        rows.push_back(fixedRow(Kind::refreshViewport, "arrow.up.left.and.arrow.down.right",
                                "Refresh viewport", QStringLiteral("Re-fit + clear screen")));
    }
    // The divider goes in front of each group, so the commands are set off from the rows above
    // whether or not the viewport row is there. Groups of two and three commands would add seven
    // rows.
    for (const std::vector<SessionCommand>& group : sessionCommandGroups()) {
        rows.push_back(WorkspaceActionRow{});
        for (SessionCommand command : group)
            rows.push_back(workspaceCommandRow(command, target, now));
    }
    if (extras.canReportProblem) {
        rows.push_back(WorkspaceActionRow{});
        rows.push_back(fixedRow(Kind::reportProblem, "exclamationmark.bubble", "Report a problem",
                                QStringLiteral("Tell us what went wrong with this workspace")));
    }
    return rows;
}

void performWorkspaceAction(WorkspaceActionRow row, SessionCommandTarget target,
                            std::function<void()> dismiss, std::function<void()> onRefreshViewport,
                            std::function<void()> onReportProblem) {
    if (row.disabled || row.kind == Kind::divider)
        return;
    // Handled before the dismiss call so that the popover stays open. The switch itself is left to
    // the session command items' own perform function, so menu and popover act alike.
    if (row.kind == Kind::notifications) {
        SessionCommandItem item;
        item.kind = SessionCommandItem::Kind::notifications;
        performSessionCommandItem(item, target);
        return;
    }
    // This may destroy the popover that was clicked. The code below uses the by-value parameters,
    // so it must not be changed to read from the popover.
    if (dismiss)
        dismiss();
    switch (row.kind) {
        case Kind::rename:
            if (target.onRename)
                target.onRename();
            return;
        case Kind::refreshViewport:
            if (onRefreshViewport)
                onRefreshViewport();
            return;
        case Kind::reportProblem:
            if (onReportProblem)
                onReportProblem();
            return;
        case Kind::command:
            // The model is tested here, after the dismiss call, and a command row without a
            // command does nothing.
            if (row.command && target.controls)
                target.controls->request(*row.command, target.context, target.isDark,
                                         target.origin);
            return;
        // Both have returned above. Naming them keeps the switch complete, so a compiler can warn
        // when a new kind is added.
        case Kind::notifications:
        case Kind::divider:
            return;
    }
}

}  // namespace varnu
