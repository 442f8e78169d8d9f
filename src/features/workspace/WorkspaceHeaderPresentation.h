#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "design/Palette.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

// What the workspace page's header shows, worked out from the record, the page's state and
// the person's mapping on the host.
namespace WorkspaceHeaderPresentation {

struct Text {
    QString text;
    Role tone = Role::TextDim;
    bool operator==(const Text&) const = default;
};

// The word for the workspace's signal: "needs you", "failed", "live", "quiet", "ended".
Text statusLabel(const Workspace& workspace, const QDateTime& now);

// The title's tooltip names the stored name, which may differ from the one shown.
QString titleHelp(const Workspace& workspace);

// As whom the person's commands run on the host, and whether the folder is theirs.
struct IdentityChip {
    QString label;
    Role tone = Role::TextDim;
    QString help;
    bool operator==(const IdentityChip&) const = default;
};
IdentityChip identityChip(const std::optional<YouAre>& mapping, const Workspace& workspace);

// Which of the header's optional items show. The pane switches also need the feature that
// fills their pane; a switch whose pane has nothing to show is left out.
struct Items {
    bool lock = false;
    bool branchChip = false;
    bool refresh = false;
    bool conversationTabs = false;
    bool diffTab = false;
    bool filesTab = true;
    bool shellTab = false;
    bool operator==(const Items&) const = default;
};
struct Features {
    bool conversation = false;
    bool diff = false;
    bool files = false;
    bool shell = false;
};
Items items(const Workspace& workspace, bool sessionIsOver, bool sessionBound,
            const Features& features);

// The pane switches' tooltips.
QString diffHelp(bool showing);
QString filesHelp(bool showing);

inline const QString kLockHelp = QStringLiteral(
    "Zero-knowledge workspace — encrypted end to end between this computer and the host.");
inline const QString kRefreshHelp = QStringLiteral("Refresh viewport — redraw from the session");
inline const QString kActionsHelp = QStringLiteral("Workspace actions");
inline const QString kTerminalHelp = QStringLiteral("Show the terminal");
inline const QString kConversationHelp =
    QStringLiteral("Show the conversation, read from the CLI's transcript");
inline const QString kShellHelp =
    QStringLiteral("Open a shell on the host in the workspace folder");

}  // namespace WorkspaceHeaderPresentation

}  // namespace varnu
