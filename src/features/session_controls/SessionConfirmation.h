#pragma once

// The contents of the sheet that confirms a destructive session command: what will be
// lost, said plainly, and for kill and delete of a workspace that is not run directly in
// its folder, a second action that only takes the row off the list and keeps the files.

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

#include "features/session_controls/SessionCommand.h"

namespace varnu {

// What the caller wants confirmed: the command as such, or (kill and delete only) taking
// the workspace off the list while its files stay.
enum class SessionCommandIntent { standard = 0, keepFiles = 1 };

struct SessionConfirmation {
    struct Paragraph {
        // plain: information; dataLoss: data will be destroyed; unknown: nobody can tell
        // what happens to the files.
        enum class Weight { plain, dataLoss, unknown };

        QUuid id;
        QString text;
        Weight weight = Weight::plain;
        bool operator==(const Paragraph&) const = default;
    };
    struct KeepFilesOption {
        QString title;
        QString explanation;
        bool operator==(const KeepFilesOption&) const = default;
    };

    QUuid id;  // new for every confirmation built
    SessionCommand command = SessionCommand::restart;
    SessionContext context;  // as it was when the confirmation was built
    QString title;
    std::vector<Paragraph> paragraphs;  // always two, in display order
    QString path;
    QString confirmTitle;
    std::optional<KeepFilesOption> keepFiles;  // the secondary action, when offered
    // The keep-files flag of the primary action: true when the primary action itself only
    // takes the row off the list.
    bool primaryKeepsFiles = false;

    bool operator==(const SessionConfirmation&) const = default;

    // The confirmation for `command` on `context`; none for resume, which runs at once. The
    // keep-files intent is honoured for kill and delete only.
    static std::optional<SessionConfirmation> make(SessionCommand command,
                                                   const SessionContext& context,
                                                   SessionCommandIntent intent);
};

// The primary action's title, which names the worktree's deletion in worktree mode.
QString confirmTitle(SessionCommand command, WorkspaceMode mode);

}  // namespace varnu
