/*
 * Joins the model of shared conversations to the sidebar, the tab bar, shared tabs' pages and the
 * workspace header. Data flows out of the model as rows, pushed once on joining and again on
 * `changed`; accepting and leaving flow back into it by share id. Connections use the receiving
 * widget as context, so they end with it.
 */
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

namespace varnu::ShellSharing {

namespace {

QList<SharedConversation> rowsOf(const TranscriptSharesModel& shares) {
    QList<SharedConversation> rows;
    for (const TranscriptShare& s : shares.sharedWithMe())
        rows.append(SharePresentation::row(s, shares.busy().contains(s.id)));
    return rows;
}

// Runs the sidebar's accept or leave for one id. The share is looked up in the present list, since
// the row may be older than it; if the model is gone or the id no longer listed, nothing is
// started and the result is nullopt. Parameters are taken by value because a coroutine may outlive
// its caller's arguments.
QCoro::Task<std::optional<QString>> act(QPointer<TranscriptSharesModel> shares, QString shareId,
                                        bool accept) {
    if (!shares)
        co_return std::nullopt;
    for (const TranscriptShare& s : shares->sharedWithMe()) {
        if (s.id != shareId)
            continue;
        QCoro::Task<std::optional<QString>> running = accept ? shares->accept(s) : shares->end(s);
        // Returning from inside the loop means the list is not walked further after the wait, by
        // when it may have changed.
        co_return co_await std::move(running);
    }
    co_return std::nullopt;
}

}  // namespace

void addSidebarActions(TranscriptSharesModel& shares, SidebarActions& actions) {
    QPointer<TranscriptSharesModel> model(&shares);
    actions.acceptShare = [model](QString id) { return act(model, std::move(id), true); };
    actions.leaveShare = [model](QString id) { return act(model, std::move(id), false); };
}

void followSidebar(TranscriptSharesModel& shares, Sidebar* sidebar) {
    auto apply = [sidebar, &shares] { sidebar->setShares(rowsOf(shares)); };
    apply();
    QObject::connect(&shares, &TranscriptSharesModel::changed, sidebar, apply);
}

// Passes `hasLoaded` beside the rows, because an empty list alone does not say whether the shares
// have been loaded yet.
void followTabBar(TranscriptSharesModel& shares, TabBar* bar) {
    auto apply = [bar, &shares] { bar->setShares(rowsOf(shares), shares.hasLoaded()); };
    apply();
    QObject::connect(&shares, &TranscriptSharesModel::changed, bar, apply);
}

bool showsTarget(TranscriptSharesModel& shares, const VarnuTab& tab) {
    return tab.isShared() && shares.shareOnWorkspace(tab.payload());
}

QWidget* makePage(TranscriptSharesModel& shares, Clock& clock, const VarnuTab& tab) {
    // Settles both empty cases, a tab that is not shared and a workspace without a share, so the
    // optional can be dereferenced below.
    if (!showsTarget(shares, tab))
        return nullptr;
    const TranscriptShare share = *shares.shareOnWorkspace(tab.payload());
    auto* pane = new SharedConversationPane(share, shares.makeWatcher, clock);
    // Newer copies of the same share follow; another share is another pane.
    const QString workspaceId = tab.payload();
    TranscriptSharesModel* model = &shares;
    QObject::connect(model, &TranscriptSharesModel::changed, pane, [pane, model, workspaceId] {
        const std::optional<TranscriptShare> now = model->shareOnWorkspace(workspaceId);
        if (now && now->id == pane->share().id)
            pane->setShare(*now);
    });
    return pane;
}

void addPageSlots(WorkspacePageSlots& slots, TranscriptSharesModel& shares) {
    TranscriptSharesModel* model = &shares;
    slots.shareControl = [model](const Workspace& w) -> QWidget* {
        // Only the agent whose conversations have a transcript can be shared.
        if (w.cliAgent != u"claude-code")
            return nullptr;
        return new TranscriptShareControl(w.id, w.displayName(), int(w.transcriptWatchers), *model);
    };
    // The cast gives null for any other widget and for the null that `shareControl` returns for
    // other agents, so both are left alone.
    slots.followShareControl = [](QWidget* control, const Workspace& w) {
        if (auto* share = qobject_cast<TranscriptShareControl*>(control))
            share->setWatchers(int(w.transcriptWatchers));
    };
}

}  // namespace varnu::ShellSharing
