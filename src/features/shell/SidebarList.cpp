/*
 * Builds the sidebar as one flat column of items, each with a height, and answers which item lies
 * at a given y and which are in view. workspaces() and agents() append items from top to bottom
 * and finish with layout(), which turns the heights into running offsets in `tops`. itemAt() and
 * visible() do binary searches in `tops`, so after a change to the items or their heights layout()
 * must run before either is asked.
 */
#include "features/shell/SidebarList.h"

#include <algorithm>
#include <tuple>

namespace varnu {
namespace {

// An item gets a detail only when it carries text or is a status line. A status line gets one even
// with null text, because its callers write detail->status straight afterwards.
SidebarItem item(SidebarItem::Kind kind, int height, const Workspace* workspace = nullptr,
                 qsizetype group = -1, qsizetype index = -1, QString text = {},
                 bool failed = false) {
    SidebarItem made{kind, failed, false, height, workspace, qint32(group), qint32(index), {}};
    if (!text.isNull() || kind == SidebarItem::Kind::statusLine) {
        made.detail = new SidebarItem::Detail;
        made.detail->text = std::move(text);
    }
    return made;
}

}  // namespace

// The static empty value lets an item without a detail still answer by reference.
const QString& SidebarItem::text() const {
    static const QString none;
    return detail ? detail->text : none;
}

const SessionStatusPresentation& SidebarItem::status() const {
    static const SessionStatusPresentation none;
    return detail ? detail->status : none;
}

void SidebarList::add(SidebarItem item) {
    items << std::move(item);
}

void SidebarList::addStatusLine(const Inputs& in, const Workspace* workspace, qsizetype group) {
    if (!in.statusLine)
        return;
    SessionStatusPresentation status = in.statusLine(workspace->id);
    if (status.kind == SessionStatusPresentation::Kind::nothing)
        return;
    SidebarItem line =
        item(SidebarItem::Kind::statusLine, kStatusLineHeight, workspace, group, -1, status.text);
    // Moved only now, after its text was read for the item.
    line.detail->status = std::move(status);
    add(std::move(line));
}

// Indices outside the list are skipped, and the offsets are worked out once after the last height,
// not for each.
void SidebarList::setHeights(const QList<std::pair<qsizetype, int>>& heights) {
    if (heights.isEmpty())
        return;
    for (const auto& [index, height] : heights)
        if (index >= 0 && index < items.size())
            items[index].height = height;
    layout();
}

// `tops` gets one entry more than there are items: each item's top, then the full height with both
// insets. With an inset of 8 and heights of 30 and 50 it holds 8, 38 and 96.
void SidebarList::layout() {
    tops.clear();
    tops.reserve(items.size() + 1);
    int y = kInset;
    for (const SidebarItem& item : items) {
        tops << y;
        y += item.height;
    }
    tops << y + kInset;
}

SidebarList SidebarList::workspaces(const Inputs& in) {
    SidebarList list;
    const SidebarModel& m = in.model;
    list.add(item(SidebarItem::Kind::newWorkspace, kNavRowHeight));
    if (const std::optional<QString> note = m.emptyNote(in.hasLoadedWorkspaces))
        list.add(item(SidebarItem::Kind::note, kNoteHeight, nullptr, -1, -1, *note));

    // The notice has a line of its own here only when its workspace is not in the list; a listed
    // one can show its status under its row.
    if (in.noticeWorkspace && in.noticeLine.kind != SessionStatusPresentation::Kind::nothing &&
        m.workspaces &&
        std::none_of(m.workspaces->begin(), m.workspaces->end(),
                     [&in](const Workspace& w) { return w.id == *in.noticeWorkspace; })) {
        SidebarItem line = item(SidebarItem::Kind::statusLine, kStatusLineHeight, nullptr, -1, -1,
                                in.noticeLine.text);
        line.detail->status = in.noticeLine;
        list.add(std::move(line));
    }

    // A grouping already worked out is used as it is. The items below hold indices into
    // list.groups, so its order must not change after this.
    std::tie(list.groups, list.recoverable) =
        in.grouping ? *in.grouping : m.groupedAndRecoverable();
    // One item per row and header, plus the few notes and headings: sized once, not grown
    // through many copies of a large list.
    qsizetype rows = list.recoverable.size() + in.sharedCount + 8;
    // Groups of 3 and 5 rows with nothing recovered or shared reserve 8 + 4 + 6 = 18. Rows of
    // closed groups are counted and status lines are not, so this is an estimate, not a limit.
    for (const SidebarModel::HostGroup& g : list.groups)
        rows += 1 + g.items.size();
    list.items.reserve(rows);
    for (qsizetype g = 0; g < list.groups.size(); ++g) {
        list.add(item(SidebarItem::Kind::groupHeader, kHeaderHeight, nullptr, g));
        // A closed group keeps its header but gives no rows and no status lines.
        if (in.closedGroups.contains(list.groups[g].id))
            continue;
        for (const Workspace* w : list.groups[g].items) {
            list.add(item(SidebarItem::Kind::workspaceRow, kWorkspaceRowHeight, w, g));
            list.addStatusLine(in, w, g);
        }
    }
    if (const std::optional<QString> note =
            m.nothingMatchesNote(list.groups, list.recoverable.size()))
        list.add(item(SidebarItem::Kind::note, kNoteHeight, nullptr, -1, -1, *note));

    if (!list.recoverable.isEmpty()) {
        list.add(item(SidebarItem::Kind::heading, kHeadingHeight, nullptr, -1, -1,
                      QStringLiteral("Recovered")));
        for (const Workspace* w : list.recoverable) {
            list.add(item(SidebarItem::Kind::recoveredRow, kRecoveredRowHeight, w));
            list.addStatusLine(in, w, -1);
        }
    }
    if (in.sharedCount > 0) {
        list.add(item(SidebarItem::Kind::heading, kHeadingHeight, nullptr, -1, -1,
                      QStringLiteral("Shared with me")));
        for (int i = 0; i < in.sharedCount; ++i)
            list.add(item(SidebarItem::Kind::sharedRow, kSharedRowHeight, nullptr, -1, i));
        if (in.sharedFailure)
            list.add(item(SidebarItem::Kind::rule, kRuleHeight, nullptr, -1, -1, *in.sharedFailure,
                          true));
    }
    list.layout();
    return list;
}

SidebarList SidebarList::agents(const Inputs& in) {
    SidebarList list;
    list.add(item(SidebarItem::Kind::addAgent, kNavRowHeight));
    // The index is how ruleActionTitle() tells the rules apart: a constant each for the failure
    // and the notice, 0 and up for the invites.
    if (in.hostsFailure)
        list.add(item(SidebarItem::Kind::rule, kRuleHeight, nullptr, -1, kHostsFailureRule,
                      *in.hostsFailure, true));
    if (in.hostsNotice) {
        const HostsMessage& notice = *in.hostsNotice;
        QString text = notice.text;
        if (notice.detail && !notice.detail->isEmpty())
            text += QStringLiteral(" ") + *notice.detail;
        SidebarItem rule = item(SidebarItem::Kind::rule, kRuleHeight, nullptr, -1, kHostsNoticeRule,
                                text, notice.tone == Tone::failed);
        rule.done = notice.tone == Tone::done;
        list.add(std::move(rule));
    }
    for (qsizetype i = 0; i < in.inviteTexts.size(); ++i)
        list.add(
            item(SidebarItem::Kind::rule, kRuleHeight, nullptr, -1, i, in.inviteTexts[i], false));
    for (qsizetype i = 0; i < in.hostCount; ++i)
        list.add(item(SidebarItem::Kind::hostRow, kHostRowHeight, nullptr, -1, i));
    if (in.hostCount == 0)
        list.add(item(SidebarItem::Kind::note, kNoteHeight, nullptr, -1, -1,
                      in.hostsLoaded
                          ? QStringLiteral("No agents yet. Add one to run workspaces on it.")
                          : QStringLiteral("Loading agents…")));
    list.layout();
    return list;
}

// upper_bound finds the first item starting after y, so the one before it is the answer: with tops
// of 8, 38 and 96, y = 37 gives item 0 and y = 38 gives item 1. Less than 8, or 96 and more, gives
// -1.
qsizetype SidebarList::itemAt(int y) const {
    if (items.isEmpty() || y < tops.first() || y >= tops[items.size()])
        return -1;
    auto it = std::upper_bound(tops.begin(), tops.begin() + items.size(), y);
    return qsizetype(it - tops.begin()) - 1;
}

// The range is half-open. With tops of 8, 38 and 96, a view from 10 to 38 gives {0, 1}: an item
// that starts exactly at `bottom` is left out. A `top` before the first item would come out as -1
// and is raised to 0.
std::pair<qsizetype, qsizetype> SidebarList::visible(int top, int bottom) const {
    if (items.isEmpty())
        return {0, 0};
    auto first = std::upper_bound(tops.begin(), tops.begin() + items.size(), top);
    qsizetype from = std::max<qsizetype>(0, qsizetype(first - tops.begin()) - 1);
    auto last = std::lower_bound(tops.begin(), tops.begin() + items.size(), bottom);
    return {from, qsizetype(last - tops.begin())};
}

// The notice is tested first, since a negative index is otherwise offered "Try again".
QString ruleActionTitle(qint32 ruleIndex) {
    if (ruleIndex == SidebarList::kHostsNoticeRule)
        return QStringLiteral("Dismiss");
    return ruleIndex < 0 ? QStringLiteral("Try again") : QStringLiteral("Accept");
}

QString invitationText(const QString& invitedBy, const QString& hostName,
                       const QString& unixUsername) {
    return invitedBy + QStringLiteral(" invited you to work on ") + hostName +
           QStringLiteral(", as the UNIX user ") + unixUsername + QLatin1Char('.');
}

}  // namespace varnu
