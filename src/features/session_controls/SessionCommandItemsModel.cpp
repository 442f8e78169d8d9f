/*
 * Builds the rows of a workspace's command menu and carries out the row that was chosen. Each
 * build reads the target afresh: its rename callback, its notification switches, its controls and
 * the availability rules decide what is enabled and which help text is shown. Performing an item
 * goes back to the same kind of target and hands the work to the callback, the subscriptions or
 * the controls. Rows are plain values, so a menu shows the state at build time and must be rebuilt
 * to show a later one.
 */
#include "features/session_controls/SessionCommandItemsModel.h"

namespace varnu {

namespace {

const QString kRenameLabel = QStringLiteral("Rename…");
const QString kRenameSymbol = QStringLiteral("pencil");
const QString kRenameHelp = QStringLiteral(
    "Rename this workspace. Only the label changes: the folder on the agent, the branch and "
    "the session are untouched.");
const QString kRenameElsewhereHelp =
    QStringLiteral("Open this workspace to rename it — renaming happens on the row itself.");

const QString kNotifyLabel = QStringLiteral("Notify me");
const QString kNotifySymbol = QStringLiteral("bell");
const QString kNotifyHelp = QStringLiteral(
    "Get a notification when this workspace finishes its turn, asks permission, or fails. "
    "This is the same setting your browser uses.");
const QString kMuteLabel = QStringLiteral("Mute notifications");
const QString kMuteSymbol = QStringLiteral("bell.slash");
const QString kMuteHelp = QStringLiteral(
    "Stop being told when this workspace needs you. It still shows in the sidebar and in "
    "Varnu's waiting count.");
const QString kNotLoadedHelp =
    QStringLiteral("Varnu hasn't loaded your notification settings yet.");

SessionCommandItem renameItem(const SessionCommandTarget& target) {
    SessionCommandItem item;
    item.kind = SessionCommandItem::Kind::rename;
    item.label = kRenameLabel;
    item.symbol = kRenameSymbol;
    // Without a rename callback the row stays in the menu but is disabled, and its help says where
    // renaming happens.
    item.enabled = bool(target.onRename);
    item.help = target.onRename ? kRenameHelp : kRenameElsewhereHelp;
    return item;
}

SessionCommandItem notificationItem(const SessionCommandTarget& target) {
    const QString& id = target.context.workspace.id;
    const NotificationSubscriptions* subs = target.notifications;
    // With no subscriptions the switch reads as off, so the row shows "Notify me", disabled, with
    // the not-loaded help.
    const bool on = subs && subs->isSubscribed(id);
    SessionCommandItem item;
    item.kind = SessionCommandItem::Kind::notifications;
    item.label = on ? kMuteLabel : kNotifyLabel;
    item.symbol = on ? kMuteSymbol : kNotifySymbol;
    // A change shows in isSubscribed at once, so after a click the label flips straight away while
    // the row stays disabled until the control plane has answered.
    item.enabled = subs && !subs->isChanging(id);
    item.help = !subs ? kNotLoadedHelp : (on ? kMuteHelp : kNotifyHelp);
    return item;
}

SessionCommandItem commandItem(SessionCommand command, const SessionCommandTarget& target,
                               bool showsShortcuts, const QDateTime& now) {
    const CommandAvailability answer = availability(command, target.context, now);
    // A target without controls counts as busy, since nothing could take the request. A running
    // command disables all five command rows, not just its own.
    const bool busy = !target.controls || target.controls->phase().isRunning();
    SessionCommandItem item;
    item.kind = SessionCommandItem::Kind::command;
    item.command = command;
    item.label = title(command);
    item.symbol = systemImage(command);
    item.enabled = answer.isAvailable() && !busy;
    // A refusal replaces the usual help with its reason. Being busy doesn't, so a row disabled
    // only for that keeps its normal help.
    item.help = answer.reason.value_or(sessionCommandHelp(command));
    // Resume is the one command that isn't marked destructive.
    item.destructive = command != SessionCommand::resume;
    if (showsShortcuts)
        item.shortcut = sessionCommandShortcut(command);
    return item;
}

}  // namespace

QKeySequence sessionCommandShortcut(SessionCommand command) {
    switch (command) {
        case SessionCommand::resume:
            // An empty sequence means no shortcut.
            return {};
        case SessionCommand::restart:
            return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
        case SessionCommand::terminate:
            return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X);
        case SessionCommand::kill:
            // Kill is delete's shortcut plus Alt, so the two differ by a single modifier.
            return QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Backspace);
        case SessionCommand::del:
            return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace);
    }
    return {};
}

QString sessionCommandHelp(SessionCommand command) {
    switch (command) {
        case SessionCommand::resume:
            return QStringLiteral(
                "Start the CLI again in the same folder, under the same workspace id, with its "
                "saved arguments. Nothing is deleted. The failure explanation is cleared.");
        case SessionCommand::restart:
            return QStringLiteral(
                "Start over. This creates a NEW workspace with a new id, and on a worktree "
                "workspace it deletes the worktree directory first.");
        case SessionCommand::terminate:
            return QStringLiteral(
                "Ask the agent to shut this session down. On a worktree workspace the worktree "
                "directory goes with it.");
        case SessionCommand::kill:
            return QStringLiteral(
                "Remove the workspace without waiting for the agent to agree. Use this when a "
                "session is wedged.");
        case SessionCommand::del:
            return QStringLiteral("Remove a finished workspace from Varnu.");
    }
    return {};
}

QString sessionCommandRunningText(SessionCommand command) {
    switch (command) {
        case SessionCommand::resume:
            return QStringLiteral("Resuming…");
        case SessionCommand::restart:
            return QStringLiteral("Restarting…");
        case SessionCommand::terminate:
            return QStringLiteral("Stopping…");
        case SessionCommand::kill:
            return QStringLiteral("Killing…");
        case SessionCommand::del:
            return QStringLiteral("Deleting…");
    }
    return {};
}

std::vector<SessionCommandItem> sessionCommandItems(const SessionCommandTarget& target,
                                                    bool showsShortcuts, const QDateTime& now) {
    std::vector<SessionCommandItem> items;
    items.push_back(renameItem(target));
    items.push_back(notificationItem(target));
    for (const std::vector<SessionCommand>& group : sessionCommandGroups()) {
        // A default item goes in ahead of each group as its divider, which also parts the first
        // group from the two rows above. With groups of one, two and two commands the menu has 2 +
        // 3 + 5 = 10 items.
        items.push_back(SessionCommandItem{});
        for (SessionCommand command : group)
            items.push_back(commandItem(command, target, showsShortcuts, now));
    }
    return items;
}

void performSessionCommandItem(const SessionCommandItem& item, const SessionCommandTarget& target) {
    switch (item.kind) {
        case SessionCommandItem::Kind::rename:
            // The enabled flag isn't read in this function; each branch checks only that the piece
            // it calls is present, and otherwise does nothing.
            if (target.onRename)
                target.onRename();
            return;
        case SessionCommandItem::Kind::notifications:
            if (NotificationSubscriptions* subs = target.notifications) {
                // Read the switch again at the click: the menu may have been built earlier.
                const QString& id = target.context.workspace.id;
                subs->set(id, !subs->isSubscribed(id));
            }
            return;
        case SessionCommandItem::Kind::command:
            if (item.command && target.controls)
                target.controls->request(*item.command, target.context, target.isDark,
                                         target.origin);
            return;
        case SessionCommandItem::Kind::separator:
            return;
    }
}

}  // namespace varnu
