#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "attach/WorkspaceSession.h"
#include "design/Palette.h"
#include "features/session_controls/SessionCommand.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

// What the workspace page shows around its terminal, worked out from the live session and
// the workspace record: the status banner over the content, and whether the content is the
// terminal or the panel of an ended session.
namespace WorkspacePagePresentation {

enum class BannerAction { reconnect, resume, remove };

struct Banner {
    QString text;
    Role tone = Role::TextDim;
    QList<BannerAction> actions;
    bool operator==(const Banner&) const = default;
};

// The observed values of the session the rules read.
struct SessionView {
    WorkspaceSession::State state;
    bool painted = false;
    QString bootLine;
    std::optional<QString> reconnectLine;

    static SessionView of(const WorkspaceSession& session);
};

// The session is over when it says so, or when the workspace has ended and the session
// never painted anything (or is held back by the encrypted channel).
bool sessionIsOver(const SessionView& session, const Workspace& workspace);

// The banner between the page header and its content; none when nothing needs saying.
std::optional<Banner> banner(const SessionView& session, const Workspace& workspace);

// The tone of a stuck session by its close code: an agent that is not connected is a
// warning, anything else an error.
Role stuckTone(int code);
QList<BannerAction> stuckActions(int code, const Workspace& workspace);

QString actionTitle(BannerAction action);

// The ended panel's texts: the reason (the failure's own sentence, else an offer to restart
// on the host) and the last output, trimmed; none when it is blank.
QString endedReason(const Workspace& workspace);
std::optional<QString> endedOutput(const Workspace& workspace);

// The ended panel's buttons, in order: Resume (when it is available), Restart, and Force
// delete for a failed workspace.
struct EndedButton {
    enum class Kind { primary, secondary, danger };
    QString title;
    Kind kind = Kind::secondary;
    SessionCommand command = SessionCommand::restart;
    bool operator==(const EndedButton&) const = default;
};
QList<EndedButton> endedButtons(const Workspace& workspace, bool resumeAvailable);

// The command a banner action issues; none for the one that reconnects the session.
std::optional<SessionCommand> bannerCommand(BannerAction action);

inline const QString kEndedTitle = QStringLiteral("Session ended");
inline const QString kLastOutputHelp =
    QStringLiteral("The last output the CLI produced before this session stopped");

}  // namespace WorkspacePagePresentation

}  // namespace varnu
