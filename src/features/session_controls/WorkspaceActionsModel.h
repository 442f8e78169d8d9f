#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "features/session_controls/SessionCommand.h"
#include "features/session_controls/SessionCommandTarget.h"

namespace varnu {

// One row of the workspace actions popover (the "…" of a workspace), or a divider.
struct WorkspaceActionRow {
    enum class Kind { rename, notifications, refreshViewport, command, reportProblem, divider };

    Kind kind = Kind::divider;
    std::optional<SessionCommand> command;  // for command rows
    QString glyph;                          // a system symbol name
    QString label;
    // What the row does, or why it cannot run now. Every row but a divider has one.
    QString hint;
    bool danger = false;
    bool disabled = false;
    // Whether a click closes the popover before the row's work; only the notification
    // switch keeps it open.
    bool dismisses = true;

    bool operator==(const WorkspaceActionRow&) const = default;
};

// Which of the presenter's callbacks exist.
struct WorkspaceActionsExtras {
    // The workspace's live session is open on the presenting page.
    bool isLive = false;
    bool canRefreshViewport = false;
    bool canReportProblem = false;
};

// The row label of a command: kill on an ended workspace only takes it off the list, so it
// reads "Remove from list".
QString workspaceActionLabel(SessionCommand command, bool isTerminal);

// The row of one command for `target` at `now`: disabled with the reason as its hint when
// the command cannot run, and while any session command is running.
WorkspaceActionRow workspaceCommandRow(SessionCommand command, const SessionCommandTarget& target,
                                       const QDateTime& now);

// The notification switch for the target's workspace.
WorkspaceActionRow workspaceNotifyRow(const SessionCommandTarget& target);

// Every row in order: rename, the notification switch, refresh viewport (with its divider,
// only on a live page that can refresh), each command group after a divider, then report a
// problem (with its divider, where the presenter can take a report).
std::vector<WorkspaceActionRow> workspaceActionRows(const SessionCommandTarget& target,
                                                    const WorkspaceActionsExtras& extras,
                                                    const QDateTime& now);

// What a click does: nothing for a disabled row or a divider; otherwise `dismiss` first
// (except for the notification switch), then the row's work. Takes copies, so the popover
// may go away in `dismiss`.
void performWorkspaceAction(WorkspaceActionRow row, SessionCommandTarget target,
                            std::function<void()> dismiss, std::function<void()> onRefreshViewport,
                            std::function<void()> onReportProblem);

}  // namespace varnu
