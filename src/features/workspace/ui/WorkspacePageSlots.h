#pragma once

#include <QWidget>
#include <functional>

#include "features/workspace/WorkspaceRename.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class NotificationSubscriptions;
class WorkspaceLive;
class WorkspaceSession;

// The places on a workspace page that later features fill. Each is a factory the page
// calls with its workspace when the place comes on screen; the page owns what it returns
// and drops it when the place goes (a pane switched off loses its state). A slot left
// empty keeps its place and its header switch out of sight.
struct WorkspacePageSlots {
    using Make = std::function<QWidget*(const Workspace&)>;
    using MakeForSession = std::function<QWidget*(const Workspace&, WorkspaceSession&)>;

    // Sends the header's new name for the workspace. Without it the page offers no rename.
    WorkspaceRename::Send rename;

    // The agent's conversation, in the terminal's place while it is chosen. `showTerminal`
    // goes back to the terminal (it may be called from inside the pane: the page defers it).
    // Both are given the workspace's live entry, where the model they keep across pages lives.
    using MakeConversation = std::function<QWidget*(const Workspace&, WorkspaceLive&,
                                                    std::function<void()> showTerminal)>;
    MakeConversation conversationPane;
    // A plain shell on the host, under the terminal; its session is kept on the entry. Its
    // close control calls `close` (the page defers it: the pane goes with it).
    std::function<QWidget*(const Workspace&, WorkspaceLive&, std::function<void()> close)>
        shellPane;
    // The worktree diff, beside the terminal column; its close control calls `close`.
    std::function<QWidget*(const Workspace&, std::function<void()> close)> diffPanel;
    // The workspace's files, beside everything else.
    Make fileBrowser;
    // Dropping files on the terminal: installed on the terminal pane.
    std::function<void(QWidget* terminal, const Workspace&)> uploadDropTarget;
    // The upload tray, over the terminal's bottom-trailing corner.
    Make uploadTray;
    // The attach control, in the header.
    Make attachControl;
    // The share control, in the header beside it; none for a conversation that cannot be
    // shared. `followShareControl` hands it each newer record of the workspace (its readers).
    Make shareControl;
    std::function<void(QWidget* control, const Workspace&)> followShareControl;
    // The encrypted channel's banner, above the status banner.
    MakeForSession encryptionBanner;
    // The "Report a problem" sheet; the actions popover offers the row only with it. Its
    // close control calls `close` (the page defers it: the sheet goes with it).
    std::function<QWidget*(const Workspace&, std::function<void()> close)> feedbackSheet;
    // The person's notification switches for the page's menus; none until they have loaded.
    std::function<NotificationSubscriptions*()> notifications;
};

}  // namespace varnu
