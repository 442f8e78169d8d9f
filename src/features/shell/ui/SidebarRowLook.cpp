/*
 * Copies a row's visible properties out of its input, so that looks can be compared later without
 * the record.
 */
#include "features/shell/ui/SidebarRowLook.h"

namespace varnu {

// in.workspace must not be null. Since the signal depends on `now`, a look can change while the
// record stays the same.
SidebarRowLook SidebarRowLook::of(const WorkspaceRow::Input& in, const QDateTime& now) {
    const Workspace& w = *in.workspace;
    SidebarRowLook look;
    look.signal = WorkspaceRowModel::signal(w, now);
    look.name = w.displayName();
    look.cliAgent = w.cliAgent;
    look.watchers = w.transcriptWatchers;
    look.encrypted = w.e2eEnabled;
    look.subtitle = WorkspaceRowModel::subtitle(w, in.youAre, in.lonelyHost);
    look.subtitleTone = WorkspaceRowModel::subtitleTone(in.youAre);
    look.selected = in.selected;
    look.hovering = in.hovering;
    look.notificationsOn = in.notificationsOn;
    look.hasActions = in.hasActions;
    return look;
}

}  // namespace varnu
