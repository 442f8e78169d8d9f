#include "app/ui/ShellSharing.h"

#include <QPointer>

#include "attach/TranscriptWatchSession.h"
#include "features/sharing/SharePresentation.h"
#include "features/sharing/TranscriptSharesModel.h"
#include "features/sharing/ui/SharedConversationPane.h"
#include "features/sharing/ui/TranscriptShareControl.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/TabBar.h"
#include "features/workspace/ui/WorkspacePageSlots.h"
#include "platform/Cancellation.h"
#include "state/AppContext.h"
#include "state/AppModel.h"

namespace varnu::ShellSharing {

namespace {

QList<SharedConversation> rowsOf(const TranscriptSharesModel& shares) {
    QList<SharedConversation> rows;
    for (const TranscriptShare& s : shares.sharedWithMe())
        rows.append(SharePresentation::row(s, shares.busy().contains(s.id)));
    return rows;
}

QCoro::Task<std::optional<QString>> act(QPointer<TranscriptSharesModel> shares, QString shareId,
                                        bool accept) {
    if (!shares)
        co_return std::nullopt;
    for (const TranscriptShare& s : shares->sharedWithMe()) {
        if (s.id != shareId)
            continue;
        QCoro::Task<std::optional<QString>> running = accept ? shares->accept(s) : shares->end(s);
        co_return co_await std::move(running);
    }
    co_return std::nullopt;
}

}  // namespace

void addSidebarActions(AppContext& app, SidebarActions& actions) {
    if (!app.shares)
        return;
    QPointer<TranscriptSharesModel> shares(app.shares);
    actions.acceptShare = [shares](QString id) { return act(shares, std::move(id), true); };
    actions.leaveShare = [shares](QString id) { return act(shares, std::move(id), false); };
}

void followSidebar(AppContext& app, Sidebar* sidebar) {
    TranscriptSharesModel* shares = app.shares;
    if (!shares)
        return;
    auto apply = [sidebar, shares] { sidebar->setShares(rowsOf(*shares)); };
    apply();
    QObject::connect(shares, &TranscriptSharesModel::changed, sidebar, apply);
    // The poll runs for as long as the shell (and so its sidebar) is up.
    shares->start();
    QPointer<TranscriptSharesModel> model(shares);
    QObject::connect(sidebar, &QObject::destroyed, shares, [model] {
        if (model)
            model->stop();
    });
    // Another person signed in: what the last one was shared goes, and the new list comes.
    AppModel* appModel = &app.model;
    auto user = std::make_shared<std::optional<QString>>();
    if (appModel->me())
        *user = appModel->me()->user.id;
    QObject::connect(appModel, &AppModel::meChanged, sidebar, [appModel, model, user] {
        if (!model || !appModel->me())
            return;
        const QString now = appModel->me()->user.id;
        if (*user && **user != now) {
            model->clear();
            detach(model->refresh(), "shares refresh");
        }
        *user = now;
    });
}

void followTabBar(AppContext& app, TabBar* bar) {
    TranscriptSharesModel* shares = app.shares;
    if (!shares)
        return;
    auto apply = [bar, shares] { bar->setShares(rowsOf(*shares), shares->hasLoaded()); };
    apply();
    QObject::connect(shares, &TranscriptSharesModel::changed, bar, apply);
}

bool showsTarget(AppContext& app, const VarnuTab& tab) {
    return tab.isShared() && app.shares && app.shares->shareOnWorkspace(tab.payload());
}

QWidget* makePage(AppContext& app, const VarnuTab& tab) {
    if (!showsTarget(app, tab))
        return nullptr;
    TranscriptSharesModel* shares = app.shares;
    const TranscriptShare share = *shares->shareOnWorkspace(tab.payload());
    auto* pane = new SharedConversationPane(share, shares->makeWatcher, app.clock);
    // Newer copies of the same share follow; another share is another pane.
    const QString workspaceId = tab.payload();
    QObject::connect(shares, &TranscriptSharesModel::changed, pane, [pane, shares, workspaceId] {
        const std::optional<TranscriptShare> now = shares->shareOnWorkspace(workspaceId);
        if (now && now->id == pane->share().id)
            pane->setShare(*now);
    });
    return pane;
}

void addPageSlots(WorkspacePageSlots& slots, AppContext& app) {
    TranscriptSharesModel* shares = app.shares;
    if (!shares)
        return;
    slots.shareControl = [shares](const Workspace& w) -> QWidget* {
        // Only the agent whose conversations have a transcript can be shared.
        if (w.cliAgent != u"claude-code")
            return nullptr;
        return new TranscriptShareControl(w.id, w.displayName(), int(w.transcriptWatchers),
                                          *shares);
    };
    slots.followShareControl = [](QWidget* control, const Workspace& w) {
        if (auto* share = qobject_cast<TranscriptShareControl*>(control))
            share->setWatchers(int(w.transcriptWatchers));
    };
}

}  // namespace varnu::ShellSharing
