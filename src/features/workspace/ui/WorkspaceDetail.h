#pragma once

#include <QPointer>
#include <QWidget>

#include "attach/WorkspaceSession.h"
#include "features/session_controls/SessionCommandTarget.h"
#include "features/workspace/ui/WorkspacePageSlots.h"
#include "wire/WireWorkspaces.h"

class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace varnu {

class SessionControlsModel;

struct AppContext;
class E2EBannerView;
class E2EGate;
class E2EPaneMessage;
class E2ETrustSheet;
class PageBanner;
class SessionEndedPanel;
class WorkspaceLive;
class TerminalPane;
class WorkspaceHeader;
class WorkspaceRename;

// The page of a workspace tab: the header (title and rename, identity, pane switches, the
// actions button), a status banner and the commands' notice bar over the workspace's live
// terminal column, the panel of a session that has ended, or why its encrypted channel
// cannot proceed. The session comes from the app's session store, which keeps it across tab
// switches; the page opens it when it is not bound yet (first visit, or after the store let
// it go) and otherwise shows it as it is. While its window is active the page tells the
// control plane that the workspace's latest activity was seen.
class WorkspaceDetail : public QWidget {
    Q_OBJECT
public:
    // The least widths of the side panes: what a narrow window leaves them before the
    // terminal or the conversation beside them is made narrower than it reads well.
    static constexpr int kDiffMinimumWidth = 300;
    static constexpr int kFilesMinimumWidth = 360;
    // `noticeBar`, when given, sits above the terminal and becomes the page's child.
    WorkspaceDetail(AppContext& context, SessionControlsModel& controls, const Workspace& workspace,
                    QWidget* noticeBar, WorkspacePageSlots slots = {}, QWidget* parent = nullptr);
    ~WorkspaceDetail() override;

    const QString& workspaceId() const { return m_workspace.id; }
    const Workspace& workspace() const { return m_workspace; }
    WorkspaceSession* session() const { return m_session; }
    TerminalPane* pane() const { return m_pane; }
    PageBanner* banner() const { return m_banner; }
    SessionEndedPanel* endedPanel() const { return m_ended; }
    bool showsEndedPanel() const;
    // The encrypted channel cannot proceed: its reason stands in place of the terminal.
    bool showsBlockedPanel() const;
    // The session waits for the person to trust the host's key: the content stays empty.
    bool showsTrustWait() const;
    // The encryption views: the banner, the pane message and the host-key sheet.
    E2EBannerView* e2eBanner() const { return m_e2eBanner; }
    E2EPaneMessage* paneMessage() const { return m_blocked; }
    E2ETrustSheet* trustSheet() const { return m_trust; }
    // The gate the views follow: the live session's, or the app's idle one.
    E2EGate* gate() const;
    WorkspaceHeader* header() const { return m_header; }
    WorkspaceRename& rename() const { return *m_rename; }

    // What the Session menu, the actions popover and the ended panel act on: this workspace
    // from the page, with its rename.
    SessionCommandTarget commandTarget() const;
    bool sessionIsOver() const;

    // The pane switches: independent of each other.
    bool showingDiff() const { return m_showingDiff; }
    bool showingFiles() const { return m_showingFiles; }
    bool showingShell() const { return m_showingShell; }
    // The panes shown now: the conversation in the terminal's place, the shell under it.
    QWidget* conversationPane() const { return m_conversation; }
    QWidget* shellPane() const { return m_shell; }
    void setShowingDiff(bool on);
    void setShowingFiles(bool on);
    void setShowingShell(bool on);

    // Opens the title's field on the name shown.
    void startRename();
    // Asks the agent side for the pane's screen again: only while attached and ready.
    void refreshViewport();
    // The actions popover under the header's button.
    void openActions(QRect anchor);
    // "Report a problem": the feedback sheet about this workspace, over the page (once).
    void reportProblem();
    QWidget* feedbackSheet() const { return m_feedbackSheet; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void refreshHeader();
    void placeSlots();
    void placeTray();
    // Gives the side panes the width the main pane can spare, closing the oldest that do
    // not fit, and keeps the pane choices for the next start.
    void fitSidePanes();
    // Shares the column's height between the main pane and the shell pane under it, closing
    // the shell when both cannot keep a usable height.
    void fitShellPane();
    int mainMinimumHeight() const;
    void acknowledgeIfSeen();
    void followTheme();
    void followUser();
    void followWorkspaces();

    AppContext& m_context;
    SessionControlsModel& m_controls;
    Workspace m_workspace;
    WorkspacePageSlots m_slots;
    // The workspace's live entry and its agent session, both the session store's.
    QPointer<WorkspaceLive> m_live;
    QPointer<WorkspaceSession> m_session;
    WorkspaceRename* m_rename;
    WorkspaceHeader* m_header;
    QPointer<QWidget> m_encryptionBanner;
    QPointer<QWidget> m_shareControl;
    PageBanner* m_banner;
    QStackedWidget* m_content;
    QSplitter* m_split;
    TerminalPane* m_pane = nullptr;
    SessionEndedPanel* m_ended;
    E2EPaneMessage* m_blocked;
    E2EBannerView* m_e2eBanner;
    E2ETrustSheet* m_trust;
    QMetaObject::Connection m_gateWatch;
    QWidget* m_trustWait;
    QWidget* m_diffHolder;
    QWidget* m_filesHolder;
    QPointer<QWidget> m_conversation;
    QPointer<QWidget> m_shell;
    QPointer<QWidget> m_diff;
    QPointer<QWidget> m_files;
    QPointer<QWidget> m_tray;
    // Where the upload tray docks: under the terminal's panes, or under the whole content.
    QVBoxLayout* m_panes = nullptr;
    QVBoxLayout* m_trayDock = nullptr;
    QPointer<QWidget> m_feedbackSheet;
    bool m_showingDiff = false;
    bool m_showingFiles = false;
    bool m_showingShell = false;
    bool m_conversationVisible = false;
    // The shell pane's height as made or as the person dragged it.
    int m_shellWanted = 0;
    // The side panes shown, oldest first: the first to close when room runs out.
    QStringList m_sideOrder;
    // The last (workspace, needs attention, window active) the page acknowledged for.
    QString m_attentionKey;
};

}  // namespace varnu
