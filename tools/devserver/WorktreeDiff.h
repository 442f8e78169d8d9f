#pragma once

#include <QString>
#include <QStringList>
#include <variant>

#include "wire/WireDiff.h"

namespace varnu::dev {

// The diff the simulated agent serves is cut at this many bytes (and marked truncated).
inline constexpr qsizetype kMaxDiffBytes = 256 * 1024;

// What the agent says when it cannot diff: the HTTP status, the wire code and git's words.
struct WorktreeDiffFailure {
    int status = 500;
    QString code;
    QString detail;
};

// git's flags for a diff that reads the same whatever the host's git configuration says:
// no colour, no external diff or text conversion, the default a/ and b/ prefixes, three
// lines of context, renames found, paths quoted as git quotes them by default.
QStringList worktreeDiffFlags();

// The uncommitted changes of the git worktree at `localDir`: `git status` for the file
// list, `git diff HEAD` plus each untracked file against /dev/null for the text, cut at
// `maxBytes` on a line boundary.
std::variant<WorkspaceDiffResponse, WorktreeDiffFailure> worktreeDiff(
    const QString& workspaceId, const QString& localDir, qsizetype maxBytes = kMaxDiffBytes);

}  // namespace varnu::dev
