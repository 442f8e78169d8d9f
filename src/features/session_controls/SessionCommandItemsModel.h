#pragma once

#include <QDateTime>
#include <QKeySequence>
#include <QString>
#include <optional>
#include <vector>

#include "features/session_controls/SessionCommand.h"
#include "features/session_controls/SessionCommandTarget.h"

namespace varnu {

// One entry of the session command menus (a workspace row's context menu, and any other
// menu that lists the commands for one workspace).
struct SessionCommandItem {
    enum class Kind { rename, notifications, command, separator };

    Kind kind = Kind::separator;
    std::optional<SessionCommand> command;  // for command items
    QString label;
    QString symbol;  // a system symbol name
    bool enabled = false;
    QString help;  // the item's tooltip
    bool destructive = false;
    QKeySequence shortcut;  // empty when the item has none or shortcuts are not shown

    bool operator==(const SessionCommandItem&) const = default;
};

// The keyboard shortcut of a command (none for resume).
QKeySequence sessionCommandShortcut(SessionCommand command);

// What a command item says about itself when it can run.
QString sessionCommandHelp(SessionCommand command);

// The line shown while a command runs: "Resuming…", "Restarting…", "Stopping…",
// "Killing…", "Deleting…".
QString sessionCommandRunningText(SessionCommand command);

// The menu for `target` at `now`, in order: rename, the notification switch, then each
// command group after a separator. Command items are disabled while any command runs, or
// when the command is unavailable (then the reason is the help text).
std::vector<SessionCommandItem> sessionCommandItems(const SessionCommandTarget& target,
                                                    bool showsShortcuts, const QDateTime& now);

// Carries out an item for `target`: starts the rename, flips the notification switch (as it
// stands at the click), or requests the command. Does nothing for a disabled item's action
// that is no longer possible (no rename action, no subscriptions, no controls model).
void performSessionCommandItem(const SessionCommandItem& item, const SessionCommandTarget& target);

}  // namespace varnu
