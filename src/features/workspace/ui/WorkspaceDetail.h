#pragma once

#include <QPointer>
#include <QWidget>

#include "attach/WorkspaceSession.h"
#include "wire/WireWorkspaces.h"

class QStackedWidget;

namespace varnu {

class SessionControlsModel;

struct AppContext;
class BlockedPanel;
class PageBanner;
class SessionEndedPanel;
class TerminalPane;

// The page of a workspace tab: a status banner over the workspace's live terminal, the
// panel of a session that has ended, or why its encrypted channel cannot proceed. The session comes
// from the app's session store, which keeps it across tab switches; the page opens it when it is
// not bound yet (first visit, or after the store let it go) and otherwise shows it as it is.
class WorkspaceDetail : public QWidget {
    Q_OBJECT
public:
    // `noticeBar`, when given, sits above the terminal and becomes the page's child.
    WorkspaceDetail(AppContext& context, SessionControlsModel& controls, const Workspace& workspace,
                    QWidget* noticeBar, QWidget* parent = nullptr);

    const QString& workspaceId() const { return m_workspace.id; }
    const Workspace& workspace() const { return m_workspace; }
    WorkspaceSession* session() const { return m_session; }
    TerminalPane* pane() const { return m_pane; }
    PageBanner* banner() const { return m_banner; }
    SessionEndedPanel* endedPanel() const { return m_ended; }
    bool showsEndedPanel() const;
    // The encrypted channel cannot proceed: its reason stands in place of the terminal.
    bool showsBlockedPanel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void followTheme();
    void followUser();
    void followWorkspaces();

    AppContext& m_context;
    SessionControlsModel& m_controls;
    Workspace m_workspace;
    QPointer<WorkspaceSession> m_session;
    PageBanner* m_banner;
    QStackedWidget* m_content;
    TerminalPane* m_pane;
    SessionEndedPanel* m_ended;
    BlockedPanel* m_blocked;
};

}  // namespace varnu
