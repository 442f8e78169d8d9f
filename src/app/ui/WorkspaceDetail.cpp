#include "app/ui/WorkspaceDetail.h"

#include <QVBoxLayout>

#include "app/AppContext.h"
#include "app/AppModel.h"
#include "app/SessionStore.h"
#include "attach/WorkspaceSession.h"
#include "attach/ui/TerminalPane.h"
#include "design/Theme.h"
#include "platform/ReduceMotion.h"

namespace varnu {

WorkspaceDetail::WorkspaceDetail(AppContext& context, const Workspace& workspace, QWidget* parent)
    : QWidget(parent), m_context(context), m_workspaceId(workspace.id) {
    setObjectName(QStringLiteral("workspacePage"));
    m_session = context.model.sessions().ensure(workspace.id);
    // The store never connects a session. One that is already bound carries on as it is: a
    // tab switch back must not drop a live terminal and attach again.
    if (m_session->state().kind == WorkspaceSession::State::Kind::idle)
        m_session->open(workspace);

    m_pane = new TerminalPane(m_session, Theme::current().palette(), context.clock, this);
    m_pane->setReduceMotion(ReduceMotion::shared().isOn());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pane, 1);

    connect(&Theme::notifier(), &Theme::changed, this, &WorkspaceDetail::followTheme);
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, m_pane,
            &TerminalPane::setReduceMotion);
    connect(&context.model, &AppModel::meChanged, this, &WorkspaceDetail::followUser);
    followUser();
}

void WorkspaceDetail::followTheme() {
    m_pane->setPalette(Theme::current().palette());
}

void WorkspaceDetail::followUser() {
    m_pane->setPinnedTheme(m_context.model.pinnedTerminalTheme());
}

}  // namespace varnu
