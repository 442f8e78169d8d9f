/*
 * Builds the conversation pane for a workspace and ties it to the transcript model held by that
 * workspace's live entry. The model is reused when the entry already has one, shown when a pane is
 * made and hidden when that pane goes or the terminal is asked for. The attention banner follows
 * changes in the app's workspace list.
 */
#include "features/conversation/ui/ConversationPaneHost.h"

#include <QPointer>

#include "features/conversation/ConversationModel.h"
#include "features/conversation/ui/ConversationPane.h"
#include "state/AppContext.h"
#include "state/AppModel.h"
#include "state/WorkspaceLive.h"

namespace varnu {

QWidget* makeConversationPane(AppContext& app, const Workspace& workspace, WorkspaceLive& live,
                              std::function<void()> showTerminal) {
    auto* model = live.conversationPlace().find<ConversationModel>();
    if (!model)
        model = &live.setConversation(std::make_unique<ConversationModel>(app.clock));
    QPointer<ConversationModel> held(model);
    auto* pane = new ConversationPane(*model, [held, showTerminal] {
        if (held)
            held->hide();
        showTerminal();
    });
    pane->setAttention(workspace.status == WorkspaceStatus::awaitingInput);
    const QString id = workspace.id;
    AppModel* appModel = &app.model;
    // With the pane as context object, Qt drops this connection when the pane dies, so the raw
    // pointer is not used afterwards.
    QObject::connect(appModel, &AppModel::workspacesChanged, pane, [pane, appModel, id] {
        for (const Workspace& w : appModel->workspaces()) {
            if (w.id == id)
                pane->setAttention(w.status == WorkspaceStatus::awaitingInput);
        }
    });
    QObject::connect(pane, &QObject::destroyed, model, [held] {
        if (held)
            held->hide();
    });
    model->show();
    return pane;
}

}  // namespace varnu
