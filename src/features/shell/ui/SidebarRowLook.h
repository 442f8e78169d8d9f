#pragma once

#include <QDateTime>
#include <QString>

#include "design/WorkspaceSignal.h"
#include "features/shell/WorkspaceRowModel.h"
#include "features/shell/ui/WorkspaceRow.h"

namespace varnu {

// What a workspace row of the sidebar draws, read from its input: two rows with equal looks are
// the same pixels, so a refresh repaints only the rows whose look changed. A list reload brings
// every record afresh, most of them changed only where no row looks (the last output, its
// time), and repainting every row in view cost a few milliseconds of each reload's turn.
struct SidebarRowLook {
    WorkspaceSignal signal = WorkspaceSignal::Still;
    QString name;
    QString cliAgent;
    qint64 watchers = 0;
    bool encrypted = false;
    QString subtitle;
    WorkspaceRowModel::SubtitleTone subtitleTone = WorkspaceRowModel::SubtitleTone::dim;
    bool selected = false;
    bool hovering = false;
    bool notificationsOn = false;
    bool hasActions = true;

    bool operator==(const SidebarRowLook&) const = default;

    static SidebarRowLook of(const WorkspaceRow::Input& in, const QDateTime& now);
};

}  // namespace varnu
