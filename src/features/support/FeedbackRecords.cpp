/*
 * Turns a workspace into the details a submission carries, and sorts a received status word into
 * one of the states shown to the user, falling back to the word itself when none fits.
 */
#include "features/support/FeedbackRecords.h"

#include "wire/WireWorkspaces.h"

namespace varnu {

FeedbackContext FeedbackContext::of(const Workspace& workspace) {
    return {workspace.id, workspace.name, workspace.agentHostHostname, workspace.cliAgent,
            wireEnumRaw(workspace.status)};
}

FeedbackStatusKind::FeedbackStatusKind(const QString& status) : word(status) {
    static const QStringList open{"open", "new", "received"};
    static const QStringList inProgress{"in_progress", "triaged", "acknowledged", "planned"};
    static const QStringList closed{"closed",  "resolved", "done",
                                    "shipped", "rejected", "wont_fix"};
    // Only the comparison ignores case: "Triaged" matches "triaged" and becomes inProgress, while
    // word keeps the spelling received. A word found in none of the lists leaves kind at its
    // default, other.
    const QString lower = status.toLower();
    if (open.contains(lower))
        kind = Kind::open;
    else if (inProgress.contains(lower))
        kind = Kind::inProgress;
    else if (closed.contains(lower))
        kind = Kind::closed;
}

QString FeedbackStatusKind::label() const {
    switch (kind) {
        case Kind::open:
            return QStringLiteral("open");
        case Kind::inProgress:
            return QStringLiteral("in progress");
        case Kind::closed:
            return QStringLiteral("closed");
        case Kind::other:
            break;
    }
    return word;
}

}  // namespace varnu
