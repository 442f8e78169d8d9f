#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "wire/WireMe.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

// What the danger zone says about deleting the person's own account, worked out from what the
// app model already holds.
namespace DangerZoneText {
// Only exactly "DELETE": no trimming, no other letter case.
bool confirms(const QString& typed);
QString alertMessage(const QList<Workspace>& workspaces);
// The workspaces in worktree mode, whatever their status, in list order.
QList<Workspace> worktrees(const QList<Workspace>& workspaces);
// The bullet about the person's machines, by the number of worktree workspaces.
QString worktreeBullet(qsizetype worktreeCount);
// The first six worktree workspaces as lines: name · host · path (the path when not empty).
QStringList worktreeLines(const QList<Workspace>& worktrees);
// "and N more." past six; none otherwise.
std::optional<QString> worktreeMore(qsizetype worktreeCount);
// The organisations the person owns, named, or none.
std::optional<QString> ownedTeamsHint(const std::optional<MeResponse>& me);
}  // namespace DangerZoneText

// The appearance tab's terminal colours: what this computer wants and whether the service
// must be told.
namespace AppearanceText {
// "dark" or "light".
QString wanted(bool dark);
bool needsPush(const std::optional<QString>& stored, bool dark);
// The note on workspaces open now; none when none is open.
std::optional<QString> openWorkspacesNote(const QList<Workspace>& workspaces);
QString pushFailure(const QString& sentence);
}  // namespace AppearanceText

}  // namespace varnu
