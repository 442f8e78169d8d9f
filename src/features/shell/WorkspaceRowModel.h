#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "design/WorkspaceSignal.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

// What one workspace row shows, worked out without widgets. Colours are palette roles
// named by the tone enums; the view maps them.
struct WorkspaceRowModel {
    enum class NameWeight { regular, semibold };
    enum class NameTone { text, dim };
    enum class SubtitleTone { dim, warning };

    // The signal of a workspace at `now`.
    static WorkspaceSignal signal(const Workspace& workspace, const QDateTime& now);

    // The compact age of a date: "now" under a minute (also for a future date), then whole
    // minutes "m", hours "h", days "d" and weeks "w"; none for an absent date.
    static std::optional<QString> shortAgo(const std::optional<QDateTime>& date,
                                           const QDateTime& now);

    static QStringList subtitlePieces(const Workspace& workspace,
                                      const std::optional<YouAre>& youAre, bool lonelyHost);
    static QString subtitle(const Workspace& workspace, const std::optional<YouAre>& youAre,
                            bool lonelyHost);
    static SubtitleTone subtitleTone(const std::optional<YouAre>& youAre);
    static std::optional<QString> statusWord(WorkspaceStatus status);

    static NameWeight nameWeight(WorkspaceSignal signal);
    static NameTone nameTone(WorkspaceSignal signal);

    // Flags; none when they do not apply.
    static std::optional<QString> watchersHelp(qint64 watchers);
    static QString bellHelp();
    static QString lockHelp();
};

}  // namespace varnu
