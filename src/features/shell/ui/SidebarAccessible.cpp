/*
 * Describes the sidebar's painted list to assistive technology and carries presses back to it.
 * Nothing is cached here: each call reads the view's current list and state, and listChanged makes
 * the base class start over when the items change. The buttons inside an item come from one
 * function, used both to describe them and to press them, so a part number has the same meaning in
 * both directions. Presses go through the view's press(), which applies the same hit test as the
 * mouse. A missing view or an index out of range gives an empty answer or does nothing.
 */
#include "features/shell/ui/SidebarAccessible.h"

#include <QLocale>
#include <QScrollBar>

#include "design/ui/AccessibleFace.h"
#include "features/hosts/ui/HostRowPainter.h"
#include "features/shell/SidebarList.h"
#include "features/shell/SidebarModel.h"
#include "features/shell/WorkspaceRowModel.h"
#include "state/NavigationData.h"

namespace varnu {
namespace {

using Action = SidebarListView::Action;
using Kind = SidebarItem::Kind;

// Counts from the hosts store once it has loaded and from the navigation data until then, the same
// choice the list makes when it paints the New workspace row, so the spoken text agrees with the
// shown one. Statuses online, offline, online give 2.
int onlineAgents(const SidebarViewState& state) {
    const HostList& agents = state.hosts.hasLoaded ? state.hosts.hosts : state.data.hosts;
    int online = 0;
    for (const AgentHost& h : agents)
        online += h.status == QLatin1String("online") ? 1 : 0;
    return online;
}

// The buttons inside an item, in reading order.
QList<Action> partActions(const SidebarItem& item, const SidebarViewState& state) {
    // The position in the returned list is the part number pressPart() receives, so the order
    // matters as well as the content. The conditions have to follow those of partRect() and
    // hitAt() in the view; a button listed here but not there would get an empty rectangle and
    // refuse its press.
    switch (item.kind) {
        case Kind::workspaceRow:
            return {Action::workspaceMenu};
        case Kind::recoveredRow:
            return {Action::resume, Action::dismiss};
        case Kind::sharedRow:
            // A pending share can be accepted or turned down; one already accepted can just be
            // left, and its leave button then moves from part 1 to part 0.
            if (state.shares[item.index].pending)
                return {Action::acceptShare, Action::leaveShare};
            return {Action::leaveShare};
        case Kind::rule:
            if (state.mode == SidebarMode::agents)
                return {Action::ruleAction};
            return {};
        case Kind::statusLine:
            if (item.status().kind == SessionStatusPresentation::Kind::notice)
                return {Action::dismissNotice};
            return {};
        default:
            return {};
    }
}

// Avoids a trailing comma when there is nothing to add: "api" and "3m" give "api, 3m", while "api"
// and an empty string give "api".
QString joined(const QString& first, const QString& second) {
    if (second.isEmpty())
        return first;
    return first + QStringLiteral(", ") + second;
}

// Expects an action that partActions() returned for this same item: the dismiss case dereferences
// item.workspace and the share cases index state.shares without checking.
AccessibleItemInfo::Part part(const SidebarListView& view, qsizetype index, Action action,
                              const SidebarItem& item) {
    const SidebarViewState& state = view.state();
    AccessibleItemInfo::Part p;
    // In viewport coordinates, so it shifts as the list scrolls.
    p.rect = view.partRect(index, action);
    switch (action) {
        case Action::workspaceMenu:
            p.name = QStringLiteral("Workspace actions");
            p.description = p.name;
            break;
        case Action::resume:
            p.name = QStringLiteral("Resume");
            p.description = QStringLiteral(
                "Start the CLI again in the same folder, under the same workspace id. Nothing is "
                "deleted.");
            // Follows the flag under which the list paints the Resume label faint.
            p.disabled = state.commandRunning;
            break;
        case Action::dismiss:
            p.name = QStringLiteral("Remove from list");
            p.description = QStringLiteral("Remove this row from Varnu. The folder on ") +
                            item.workspace->agentHostHostname +
                            QStringLiteral(" is left untouched.");
            p.disabled = state.commandRunning;
            break;
        case Action::acceptShare: {
            const SharedConversation& s = state.shares[item.index];
            p.name = QStringLiteral("Accept");
            p.description = QStringLiteral("Start reading ") + s.sharedBy +
                            QStringLiteral("'s conversation. You can't type in it, ") +
                            QStringLiteral("and they aren't waiting on you.");
            p.disabled = s.busy;
            break;
        }
        case Action::leaveShare: {
            const SharedConversation& s = state.shares[item.index];
            // One action with two meanings: before acceptance it turns the invitation down,
            // afterwards it stops the reading.
            p.name = s.pending ? QStringLiteral("Turn down") : QStringLiteral("Stop reading");
            p.description = s.pending ? QStringLiteral("Turn it down. ") + s.sharedBy +
                                            QStringLiteral(" can invite you again.")
                                      : QStringLiteral(
                                            "Stop reading it. What you have already "
                                            "read stays yours; ") +
                                            s.sharedBy + QStringLiteral(" can invite you again.");
            p.disabled = s.busy;
            break;
        }
        case Action::ruleAction:
            p.name = ruleActionTitle(item.index);
            // A rule can also be a failure or a notice, whose index names no invitation. With two
            // invitations, index 1 reads the second one's flag, while -1 or 2 leaves the button
            // enabled instead of reading outside the list.
            p.disabled = item.index >= 0 && item.index < state.hosts.invites.size() &&
                         state.hosts.invites[item.index].accepting;
            break;
        case Action::dismissNotice:
            p.name = QStringLiteral("Dismiss");
            p.description = p.name;
            break;
        default:
            break;
    }
    return p;
}

}  // namespace

SidebarAccessible::SidebarAccessible(SidebarListView* view)
    : ItemViewAccessible(view, QAccessible::List) {
    // Item numbers can mean other rows after a rebuild, hence the reset. The view is the context
    // object, so Qt ends the connection when the view is destroyed; the lambda also captures this
    // object, which is why the connection is handed to watch().
    watch(QObject::connect(view, &SidebarListView::listChanged, view, [this] { reset(); }));
}

// Called from the constructor of SidebarListView, so it runs once per list created, not once per
// process.
void installSidebarAccessible() {
    installAccessibleFace<SidebarListView, SidebarAccessible>();
}

SidebarListView* SidebarAccessible::list() const {
    // Null once the view's own destructor has run, so nothing reads a half-destroyed list.
    return qobject_cast<SidebarListView*>(object());
}

// Counts headings, notes and status lines too, so an index here is directly an index into the
// view's items.
int SidebarAccessible::itemCount() const {
    const SidebarListView* view = list();
    return view ? int(view->list().items.size()) : 0;
}

int SidebarAccessible::itemAt(const QPoint& viewportPos) const {
    const SidebarListView* view = list();
    if (!view)
        return -1;
    // The list works in unscrolled coordinates: y 30 in a viewport scrolled by 100 asks for the
    // item at 130. The x position plays no part, as items span the full width.
    return int(view->list().itemAt(viewportPos.y() + view->verticalScrollBar()->value()));
}

AccessibleItemInfo SidebarAccessible::describe(int index) const {
    AccessibleItemInfo info;
    const SidebarListView* view = list();
    if (!view || index < 0 || index >= view->list().items.size())
        return info;
    const SidebarList& items = view->list();
    const SidebarItem& item = items.items[index];
    const SidebarViewState& state = view->state();
    info.rect = view->itemRect(index);
    // The same ownPress() picks what perform() presses, so an item offers a press exactly when one
    // would be attempted.
    if (SidebarListView::ownPress(item, state))
        info.actions << QAccessibleActionInterface::pressAction();
    // Filled before the switch because the rule case below reads info.parts to choose its role.
    for (Action a : partActions(item, state))
        info.parts << part(*view, index, a, item);

    switch (item.kind) {
        case Kind::newWorkspace: {
            const NavRowText text = newWorkspaceRow(onlineAgents(state));
            info.name = text.title;
            info.description = text.help;
            info.disabled = !text.enabled;
            break;
        }
        case Kind::addAgent:
            info.name = QStringLiteral("Add agent");
            info.description = QStringLiteral("Enrol a new machine so workspaces can run on it");
            break;
        case Kind::note:
        case Kind::statusLine:
            info.role = QAccessible::StaticText;
            info.name = item.text();
            break;
        case Kind::heading:
            info.role = QAccessible::Heading;
            info.name = item.text();
            break;
        case Kind::groupHeader: {
            const SidebarModel::HostGroup& g = items.groups[item.group];
            info.name = g.title;
            // The value carries the number of workspaces in the group, which the header paints at
            // its right end.
            info.value = QString::number(g.items.size());
            info.description = hostGroupHelp(g);
            info.expandable = true;
            // The state stores the closed groups, so a group it has never heard of counts as
            // expanded.
            info.expanded = !state.closedGroups.contains(g.id);
            break;
        }
        case Kind::workspaceRow: {
            const Workspace& w = *item.workspace;
            std::optional<YouAre> youAre;
            // A host absent from the navigation data leaves youAre empty, and the row is still
            // described.
            if (const AgentHost* h = state.data.host(w.agentHostId))
                youAre = h->youAre;
            info.name = joined(w.displayName(), WorkspaceRowModel::subtitle(w, youAre, false));
            // The row's small marks have no part of their own; their hover helps are joined with
            // spaces into one description, which is empty when none applies.
            QStringList flags;
            if (w.e2eEnabled)
                flags << WorkspaceRowModel::lockHelp();
            if (const std::optional<QString> watchers =
                    WorkspaceRowModel::watchersHelp(w.transcriptWatchers))
                flags << *watchers;
            if (state.notificationsOn.contains(w.id))
                flags << WorkspaceRowModel::bellHelp();
            info.description = flags.join(QLatin1Char(' '));
            info.selectable = true;
            info.selected = state.active == VarnuTab::workspace(w.id);
            info.actions << QAccessibleActionInterface::showMenuAction();
            info.menuDescription = QStringLiteral("Workspace actions");
            break;
        }
        case Kind::recoveredRow: {
            const Workspace& w = *item.workspace;
            // Without a known last activity the age becomes an empty string, and joined() then
            // leaves the bare name.
            info.name = joined(
                w.displayName(),
                WorkspaceRowModel::shortAgo(w.lastActivity, view->now()).value_or(QString()));
            if (w.lastActivity)
                info.description =
                    QStringLiteral("Last activity: ") +
                    QLocale().toString(w.lastActivity->toLocalTime(), QLocale::ShortFormat);
            break;
        }
        case Kind::sharedRow: {
            const SharedConversation& s = state.shares[item.index];
            // Who shared it, or why it cannot be read.
            info.name = joined(s.title, s.blocked ? s.line : s.sharedBy);
            // The share's own help wins; the two sentences below are fallbacks for a pending and
            // an accepted share.
            info.description = !s.help.isEmpty() ? s.help
                               : s.pending ? s.sharedBy + QStringLiteral(" shared «") + s.title +
                                                 QStringLiteral("» with you, to read.")
                                           : QStringLiteral("«") + s.title +
                                                 QStringLiteral("», shared by ") + s.sharedBy +
                                                 QStringLiteral(" — read only.");
            info.selectable = true;
            info.selected = state.active == VarnuTab::shared(s.workspaceId);
            break;
        }
        case Kind::rule:
            // A rule without a button is plain text to read; one with a button is announced as an
            // item that holds it.
            info.role = info.parts.isEmpty() ? QAccessible::StaticText : QAccessible::ListItem;
            info.name = item.text();
            break;
        case Kind::hostRow: {
            // A host row's index refers to the hosts store's list, not to the hosts in the
            // navigation data.
            const AgentHost& h = state.hosts.hosts[item.index];
            info.name =
                HostRowPainter::accessibleText(HostRowModel::of(h, state.hosts.latestAgentBuild));
            info.selectable = true;
            info.selected = state.active == VarnuTab::host(h.id);
            break;
        }
    }
    return info;
}

// The index may have been handed out before the list last changed, so it is checked again here.
// Action names other than show menu and press are ignored.
void SidebarAccessible::perform(int index, const QString& action) {
    SidebarListView* view = list();
    if (!view || index < 0 || index >= view->list().items.size())
        return;
    const SidebarItem& item = view->list().items[index];
    if (action == QAccessibleActionInterface::showMenuAction()) {
        if (item.kind == Kind::workspaceRow)
            view->press(index, Action::workspaceMenu);
        return;
    }
    if (action != QAccessibleActionInterface::pressAction())
        return;
    if (const std::optional<Action> a = SidebarListView::ownPress(item, view->state()))
        view->press(index, *a);
}

void SidebarAccessible::pressPart(int index, int part) {
    SidebarListView* view = list();
    if (!view || index < 0 || index >= view->list().items.size())
        return;
    // The actions are worked out anew at the time of the press, from the current state. On a
    // pending share part 1 turns it down; once the share is accepted part 1 is out of range and
    // does nothing.
    const QList<Action> actions = partActions(view->list().items[index], view->state());
    if (part >= 0 && part < actions.size())
        view->press(index, actions[part]);
}

}  // namespace varnu
