#pragma once

#include <QPointer>
#include <QWidget>

#include "attach/WorkspaceSession.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

struct AppContext;
class TerminalPane;

// The page of a workspace tab: the workspace's live terminal. The session comes from the
// app's session store, which keeps it across tab switches; the page opens it when it is not
// bound yet (first visit, or after the store let it go) and otherwise shows it as it is.
class WorkspaceDetail : public QWidget {
    Q_OBJECT
public:
    WorkspaceDetail(AppContext& context, const Workspace& workspace, QWidget* parent = nullptr);

    const QString& workspaceId() const { return m_workspaceId; }
    WorkspaceSession* session() const { return m_session; }
    TerminalPane* pane() const { return m_pane; }

private:
    void followTheme();
    void followUser();

    AppContext& m_context;
    QString m_workspaceId;
    QPointer<WorkspaceSession> m_session;
    TerminalPane* m_pane;
};

}  // namespace varnu
