/*
 * Paints the sidebar's rows straight onto one scrolling viewport and turns presses on them into
 * activated signals. A new state enters through refresh(), which either holds it back while the
 * pointer rests on a row or passes it to apply(); that rebuilds the items, fits their heights,
 * adjusts the scroll range and announces listChanged. Painting, hit testing, tooltips and the
 * accessible face share the same rectangle helpers, so a button responds where it is drawn. Items
 * hold indexes and workspace pointers into m_state, so m_state and m_list have to be replaced
 * together.
 */
#include "features/shell/ui/SidebarListView.h"

#include <algorithm>
#include <utility>

#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/FocusRing.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/SlimScrollBars.h"
#include "features/hosts/ui/HostRowPainter.h"
#include "features/shell/WorkspaceRowModel.h"
#include "features/shell/ui/SharedRowPainter.h"
#include "features/shell/ui/SidebarItemParts.h"
#include "features/shell/ui/WorkspaceRow.h"
#include "platform/ui/Symbols.h"
#include "state/NavigationData.h"

namespace varnu {
namespace {

constexpr int kRowIndent = 10;
constexpr int kRingInset = 4;  // the keyboard ring, in from the row's sides
constexpr int kButtonHeight = 20;
constexpr int kResumeWidth = 52;
constexpr int kSidebarListViewHairline = 1;
constexpr int kRecoveredInsetY = 1;
constexpr int kButtonGap = 4;  // between a row's buttons, and from its trailing edge
constexpr qreal kButtonRadius = 5;
constexpr qreal kSidebarListViewSmallPoints = 11;  // status lines, headings, counts and ages
constexpr int kTextGap = 6;                        // between a row's text and what trails it

// New workspace and add agent.
constexpr qreal kPlusWidth = 16;
constexpr qreal kPlusHeight = 14;

// Notes and headings.
constexpr int kHeadingTop = 8;
constexpr int kHeadingHeight = 20;

// Host group headers.
constexpr qreal kSidebarListViewChevronSide = 10;
constexpr int kSidebarListViewChevronAdvance = 16;
constexpr qreal kTagPoints = 8.5;
constexpr qreal kTagTracking = 0.5;
constexpr qreal kTagHeight = 14;
constexpr qreal kTagRadius = 4;
// Widths are cut to whole pixels by int(), so a count 13.7 wide becomes 13; the slack makes it 15
// and keeps the group title clear of the digits.
constexpr int kCountSlack = 2;
constexpr qreal kGroupTitlePoints = 11.5;

// The tree line left of a group's workspace rows.
constexpr int kTreeLineX = Spacing::l + 2;

// Recovered, shared and host rows.
constexpr int kSymbolInset = 5;        // the dismiss cross inside its square
constexpr int kNoticeSymbolInset = 3;  // the notice's smaller cross
constexpr qreal kMarkX = 6;
constexpr qreal kRecoveredMarkSide = 14;
constexpr int kRecoveredNameIndent = 28;
constexpr qreal kRuleDotTop = 6;
constexpr qreal kRuleDotSide = 6;
// Makes up for the same cut: an age 13.7 wide is drawn in 14 pixels, not 13.
constexpr int kAgeSlack = 1;

QRect navRowRect(const QRect& item) {
    return item.adjusted(Spacing::m, Spacing::xxs, -Spacing::m, -Spacing::xxs);
}

QRect recoveredInner(const QRect& item) {
    return item.adjusted(Spacing::m, kRecoveredInsetY, -Spacing::m, -kRecoveredInsetY);
}

// Placed from the row's trailing edge, so it stays put whatever the name's length. With the inner
// box's right() at 235 the square starts at 235 - 4 - 20 = 211.
QRect dismissRect(const QRect& item) {
    const QRect r = recoveredInner(item);
    return QRect(r.right() - kButtonGap - kButtonHeight, r.center().y() - kButtonHeight / 2,
                 kButtonHeight, kButtonHeight);
}

QRect noticeDismissRect(const QRect& item) {
    return SidebarItemParts::noticeDismiss(item);
}

// Stacked to the left of the dismiss square: when that starts at 211, this button starts at 211 -
// 4 - 52 = 155. A change to dismissRect() moves both.
QRect resumeRect(const QRect& item) {
    const QRect d = dismissRect(item);
    return QRect(d.left() - kButtonGap - kResumeWidth, d.top(), kResumeWidth, kButtonHeight);
}

// Shared rows reuse the button places of recovered rows, here and in acceptRect(), so a change to
// either recovered button also moves its counterpart on shared rows.
QRect leaveRect(const QRect& item) {
    return dismissRect(item);
}

QRect acceptRect(const QRect& item) {
    return resumeRect(item);
}

QRect ruleActionRect(const QRect& item) {
    return SidebarItemParts::ruleAction(item);
}

void paintButton(QPainter& p, const QRect& r, const QString& text, const QColor& ink,
                 const QColor& fill) {
    // A transparent fill leaves the label bare, which is how Resume looks until its row is
    // hovered.
    if (fill.alpha() > 0)
        Shapes::fillRounded(p, QRectF(r), kButtonRadius, fill);
    p.setPen(ink);
    p.setFont(VarnuFont::font(VarnuFont::Face::Medium, TypeScale::caption));
    p.drawText(r, Qt::AlignCenter, text);
}

}  // namespace

SidebarListView::SidebarListView(QWidget* parent) : QAbstractScrollArea(parent) {
    // Before anything asks for this widget's accessible face, which is then kept.
    installSidebarAccessible();
    setObjectName(QStringLiteral("sidebarList"));
    setAccessibleName(QStringLiteral("Sidebar list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SlimScrollBars::apply(this);
    // Without tracking, Qt sends move events just while a button is down, and the hover highlight
    // and the hand cursor would not follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Reached with Tab; the arrows move over the rows, Return does what a click on the row
    // does, the menu key opens a workspace's actions. The ring marks the current row, so
    // the list as a whole does not get one.
    setFocusPolicy(Qt::StrongFocus);
    setProperty(FocusRing::kNoRingProperty, true);
}

SidebarModel SidebarListView::modelOf(const SidebarViewState& state, const QDateTime& now) {
    // The model receives addresses inside `state`, so the state must stay alive and in place for
    // as long as the model, or a list built from it, is in use.
    return SidebarModel{&state.data.workspaces, &state.data.hosts, &state.hosts.hosts,
                        state.hosts.hasLoaded,  state.filter,      now,
                        &state.data.settling};
}

SidebarList SidebarListView::build(const SidebarViewState& state, const QDateTime& now,
                                   std::optional<SidebarModel::Grouping> grouping) {
    // Gathers the inputs of both modes and lets the mode choose the builder at the end. The
    // resulting items point into `state`, so pass an object that lives as long as the list does.
    SidebarList::Inputs in;
    in.model = modelOf(state, now);
    in.grouping = std::move(grouping);
    in.hasLoadedWorkspaces = state.data.hasLoadedWorkspaces;
    in.closedGroups = state.closedGroups;
    in.statusLine = state.statusLine;
    in.noticeWorkspace = state.noticeWorkspace;
    in.noticeLine = state.noticeLine;
    in.sharedCount = int(state.shares.size());
    in.sharedFailure = state.sharedFailure;
    in.hostCount = state.hosts.hosts.size();
    in.hostsLoaded = state.hosts.hasLoaded;
    in.hostsFailure = state.hosts.loadFailure;
    in.hostsNotice = state.hosts.notice;
    // One text per invitation, in the store's order: a rule's index is later used to look up the
    // invitation in the same list, so skipping an entry here would make Accept answer the wrong
    // one.
    for (const HostInvitation& inv : state.hosts.invites)
        in.inviteTexts << invitationText(inv.invitedBy, inv.hostName, inv.unixUsername);
    return state.mode == SidebarMode::workspaces ? SidebarList::workspaces(in)
                                                 : SidebarList::agents(in);
}

void SidebarListView::refresh(const SidebarViewState& state, const QDateTime& now, bool own) {
    // A row the pointer rests on keeps its place until the pointer leaves or the person
    // acts: a list that would put another row under it waits, unless it is the answer to
    // what the person did.
    if (!own && holdsAgainst(state, now)) {
        // A newer state replaces the one already waiting. If A and then B arrive while the pointer
        // rests, B alone is applied when it leaves.
        m_held = std::make_unique<Held>(Held{state, now});
        return;
    }
    // Whatever was waiting is older than this state and must not be applied over it later.
    m_held.reset();
    apply(state, now);
}

void SidebarListView::apply(const SidebarViewState& state, const QDateTime& now) {
    // Taken while the old list is intact, so that repaintChanged() at the end can compare what was
    // on screen with what is there now.
    const std::vector<ShownRow> shownBefore = shownRows();
    // Where each status line was (read before the old state, which its rows point into,
    // goes), to see which one appeared or moved with its row.
    QHash<QString, int> linesBefore;
    for (qsizetype i = 0; i < m_list.items.size(); ++i) {
        const SidebarItem& item = m_list.items[i];
        // The key joins the workspace and the text, so a line whose wording changes counts as new
        // even if it stays in place.
        if (item.kind == SidebarItem::Kind::statusLine && item.workspace)
            linesBefore.insert(item.workspace->id + item.text(), m_list.tops[i]);
    }
    // Worked out while m_state and m_list still hold the old list, and moved into the build below.
    std::optional<SidebarModel::Grouping> grouping = regroup(state, now);
    // The state is copied first and the list built from that copy, because the items must point
    // into m_state and not into the caller's object. Until m_list is assigned, its old items refer
    // to a state that is gone, so nothing may read their workspaces in between.
    m_state = state;
    m_now = now;
    m_list = build(m_state, m_now, std::move(grouping));
    // Wrapped items get their height for the present width here, before the hover, the scroll
    // range and reveal() read positions.
    fitHeights(m_list, m_state.mode);
    // A list shown under the resting pointer (the answer to a press) hovers the row that is
    // under it now.
    if (m_hover >= 0)
        m_hover = m_list.itemAt(m_pointerY + verticalScrollBar()->value());
    // The current row is kept by number, not by identity: with 5 items left, a current row 7 is
    // dropped while a current row 3 stays 3.
    if (m_current >= m_list.items.size())
        m_current = -1;
    // Has to come before reveal(), since a scroll bar clamps a value to its range and a row in a
    // list that just grew might be out of reach.
    updateScroll();
    // A line that is new, or whose row moved (a stopped workspace goes down to Recovered),
    // is brought into view: the person sees the answer to what they did.
    for (qsizetype i = 0; i < m_list.items.size(); ++i) {
        const SidebarItem& item = m_list.items[i];
        if (item.kind != SidebarItem::Kind::statusLine || !item.workspace)
            continue;
        const auto was = linesBefore.constFind(item.workspace->id + item.text());
        // A line that was at 120 and is now at 300 is brought into view; one still at 120 leaves
        // the scroll position alone. The first such line wins and the search ends, so that several
        // changes don't pull the list back and forth.
        if (was == linesBefore.constEnd() || *was != m_list.tops[i]) {
            reveal(i);
            break;
        }
    }
    repaintChanged(shownBefore);
    // Sent last, so listeners such as the accessible face find the list, the heights and the
    // scroll range already in agreement.
    Q_EMIT listChanged();
}

bool SidebarListView::showsRowOf(const QString& workspaceId) const {
    return std::any_of(m_list.items.cbegin(), m_list.items.cend(), [&](const SidebarItem& item) {
        // Status lines carry a workspace as well, so the kind is tested too: a line about a
        // workspace is not its row.
        return (item.kind == SidebarItem::Kind::workspaceRow ||
                item.kind == SidebarItem::Kind::recoveredRow) &&
               item.workspace && item.workspace->id == workspaceId;
    });
}

void SidebarListView::reveal(qsizetype index) {
    // The item and the row it belongs to above it, when both fit.
    const int bottom = m_list.tops[index] + m_list.items[index].height;
    int top = m_list.tops[index];
    // A status line placed under its row holds the same workspace pointer as the row, which is how
    // the two are recognised as belonging together.
    if (index > 0 && m_list.items[index - 1].workspace == m_list.items[index].workspace)
        top = m_list.tops[index - 1];
    QScrollBar* bar = verticalScrollBar();
    if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
    // Checked after the bottom so that the top wins when the viewport is too short for both. With
    // 40 pixels of height, a top of 150 and a bottom of 200, the first step scrolls to 160 and
    // this one returns to 150.
    if (top < bar->value())
        bar->setValue(top);
}

void SidebarListView::updateScroll() {
    // The range ends where the last item meets the bottom of the viewport: 900 pixels of items in
    // a 500 pixel viewport scroll up to 400, and 300 pixels of items don't scroll at all.
    verticalScrollBar()->setRange(0, std::max(0, m_list.totalHeight() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(SidebarList::kWorkspaceRowHeight);
}

void SidebarListView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Text wraps by width, so a change of height alone leaves the item heights valid and needs
    // just the new scroll range below.
    if (e->size().width() != e->oldSize().width())
        fitHeights(m_list, m_state.mode);
    updateScroll();
}

void SidebarListView::scrollContentsBy(int, int) {
    // The rows are painted, not child widgets that could be shifted, so a scroll repaints them at
    // positions that take in the new scroll value.
    viewport()->update();
}

QRect SidebarListView::itemRect(qsizetype index) const {
    if (index < 0 || index >= m_list.items.size())
        return {};
    // List coordinates become viewport coordinates, so y is negative for an item that starts above
    // the visible part: a top of 100 scrolled by 130 gives -30. An index out of range gives a null
    // rectangle, which partRect() tests for.
    const int y = m_list.tops[index] - verticalScrollBar()->value();
    return QRect(0, y, viewport()->width(), m_list.items[index].height);
}

void SidebarListView::paintEvent(QPaintEvent* event) {
    m_shownPalette = &Theme::current().palette();
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    // Only the items the repaint asked for: a refresh marks the rows that changed.
    const int top = verticalScrollBar()->value();
    const QRect bounds = event->rect();
    // QRect::bottom() is the last pixel row inside, hence the + 1: a repaint of 100 pixels from
    // the top, scrolled by 50, covers 50 to 150. `to` is one past the last item.
    const auto [from, to] = m_list.visible(top + bounds.top(), top + bounds.bottom() + 1);
    for (qsizetype i = from; i < to; ++i) {
        const QRect rect = itemRect(i);
        // The region may consist of separate pieces, and their bounding rectangle then also spans
        // rows nobody asked to repaint.
        if (event->region().intersects(rect))
            paintItem(p, i, rect);
    }
    // Drawn after the rows so that no row's fill covers it, and skipped when the current row lies
    // outside the repainted range.
    if (hasFocus() && m_current >= from && m_current < to) {
        Shapes::strokeInside(
            p, QRectF(itemRect(m_current)).adjusted(kRingInset, 1, -kRingInset, -1),
            FocusRing::kRadius, Theme::current().palette().accent, FocusRing::kWidth);
    }
}

void SidebarListView::paintItem(QPainter& p, qsizetype index, const QRect& rect) const {
    const Palette& palette = Theme::current().palette();
    const SidebarItem& item = m_list.items[index];
    const bool hovered = index == m_hover;
    // Paired with the restore at the end, so a case can change pen, brush and font without the
    // next item inheriting them. A case therefore leaves the switch with break, not with return.
    p.save();
    switch (item.kind) {
        case SidebarItem::Kind::newWorkspace:
        case SidebarItem::Kind::addAgent: {
            const bool isNew = item.kind == SidebarItem::Kind::newWorkspace;
            int online = 0;
            // Until the hosts store has loaded, the navigation data supplies the count, so the row
            // isn't judged by a store that is still empty.
            const HostList& agents =
                m_state.hosts.hasLoaded ? m_state.hosts.hosts : m_state.data.hosts;
            for (const AgentHost& h : agents)
                online += h.status == QLatin1String("online") ? 1 : 0;
            const NavRowText text =
                isNew
                    ? newWorkspaceRow(online)
                    : NavRowText{QStringLiteral("Add agent"), std::nullopt,
                                 QStringLiteral("Enrol a new machine so workspaces can run on it"),
                                 true};
            const QRect r = navRowRect(rect);
            const QColor ink = text.enabled ? palette.textMid : palette.textFaint;
            Symbols::paint(
                p, QRectF(r.left(), r.center().y() - kPlusHeight / 2, kPlusWidth, kPlusHeight),
                QStringLiteral("plus"), ink);
            p.setPen(ink);
            p.setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
            p.drawText(r.adjusted(Spacing::section, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       text.title);
            // Shares the row's rectangle with the title, aligned to the opposite end; nothing is
            // elided here.
            if (text.trailing) {
                p.setPen(palette.textFaint);
                p.setFont(VarnuFont::monospace(kSidebarListViewSmallPoints));
                p.drawText(r, Qt::AlignVCenter | Qt::AlignRight, *text.trailing);
            }
            break;
        }
        case SidebarItem::Kind::note:
            p.setPen(palette.textDim);
            p.setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
            p.drawText(rect.adjusted(Spacing::l, Spacing::xs, -Spacing::l, -Spacing::xs),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, item.text());
            break;
        case SidebarItem::Kind::groupHeader: {
            const SidebarModel::HostGroup& g = m_list.groups[item.group];
            const bool closed = m_state.closedGroups.contains(g.id);
            QRect r = rect.adjusted(Spacing::l, 0, -Spacing::l, 0);
            Symbols::paint(
                p,
                QRectF(r.left(), r.center().y() - kSidebarListViewChevronSide / 2,
                       kSidebarListViewChevronSide, kSidebarListViewChevronSide),
                closed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"),
                palette.textFaint);
            // Runs as the left edge of what comes next: past the chevron first, then past the tag
            // if the group has one, so the title closes up when there is none.
            int x = r.left() + kSidebarListViewChevronAdvance;
            if (const std::optional<QString> tag = hostGroupTag(g.status)) {
                QFont f = VarnuFont::font(VarnuFont::Face::SemiBold, kTagPoints);
                f.setLetterSpacing(QFont::AbsoluteSpacing, kTagTracking);
                const int w = int(QFontMetricsF(f).horizontalAdvance(*tag)) + Spacing::m;
                const QRectF tagRect(x, r.center().y() - kTagHeight / 2, w, kTagHeight);
                p.setPen(QPen(palette.hairline, kSidebarListViewHairline));
                p.setBrush(Qt::NoBrush);
                // Half a pixel in, so the one-pixel outline lands on whole pixels.
                const qreal half = kSidebarListViewHairline / 2.0;
                p.drawRoundedRect(tagRect.adjusted(half, half, -half, -half), kTagRadius,
                                  kTagRadius);
                p.setPen(palette.textFaint);
                p.setFont(f);
                p.drawText(tagRect, Qt::AlignCenter, *tag);
                x += w + Spacing::s;
            }
            const QString count = QString::number(g.items.size());
            p.setFont(VarnuFont::monospace(kSidebarListViewSmallPoints));
            const int countW = int(QFontMetricsF(p.font()).horizontalAdvance(count)) + kCountSlack;
            p.setPen(palette.textFaint);
            p.drawText(r, Qt::AlignVCenter | Qt::AlignRight, count);
            const QFont mono = VarnuFont::monospace(kGroupTitlePoints);
            p.setFont(mono);
            p.setPen(palette.textMid);
            // The title takes what the tag and the count leave: with x at 40, the right edge at
            // 220 and a count 15 wide, it gets 220 - 15 - 6 - 40 = 159 pixels and is elided beyond
            // that.
            const QRect titleRect(x, r.top(), r.right() - countW - kTextGap - x, r.height());
            p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetricsF(mono).elidedText(g.title, Qt::ElideRight, titleRect.width()));
            break;
        }
        case SidebarItem::Kind::workspaceRow:
            // Each row paints its own piece over its full height, and the pieces of adjoining rows
            // meet to form one unbroken tree line.
            p.fillRect(QRect(kTreeLineX, rect.top(), kSidebarListViewHairline, rect.height()),
                       palette.hairline);
            // The indent must match the one in partRect(), mousePressEvent() and the tooltip, or
            // the actions button would be drawn in one place and pressed in another.
            WorkspaceRow::paint(p, rect.adjusted(kRowIndent, 0, 0, 0), rowInput(item, hovered),
                                palette, m_now);
            break;
        case SidebarItem::Kind::statusLine: {
            const SessionStatusPresentation& status = item.status();
            using SidebarItemParts::kStatusPadding;
            const QRect text = SidebarItemParts::statusText(rect, status);
            if (status.stripe)
                p.fillRect(
                    QRect(rect.left() + Spacing::l, rect.top() + kStatusPadding,
                          SidebarItemParts::kNoticeStripe, rect.height() - 2 * kStatusPadding),
                    palette.danger);
            if (status.kind == SessionStatusPresentation::Kind::notice) {
                const QRect dismiss = noticeDismissRect(rect);
                Symbols::paint(p,
                               QRectF(dismiss).adjusted(kNoticeSymbolInset, kNoticeSymbolInset,
                                                        -kNoticeSymbolInset, -kNoticeSymbolInset),
                               QStringLiteral("xmark"), palette.textFaint);
            }
            p.setPen(palette.color(status.textRole));
            p.setFont(SidebarItemParts::statusFont());
            // The padding is the one SidebarItemParts shares with the measuring of the item's
            // height; a different value here would cut off the last line of a wrapped text.
            p.drawText(text.adjusted(0, kStatusPadding, 0, -kStatusPadding),
                       Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, item.text());
            break;
        }
        case SidebarItem::Kind::heading:
            p.setPen(palette.textFaint);
            p.setFont(VarnuFont::font(VarnuFont::Face::Regular, kSidebarListViewSmallPoints));
            p.drawText(QRect(rect.left() + Spacing::l, rect.top() + kHeadingTop,
                             rect.width() - 2 * Spacing::l, kHeadingHeight),
                       Qt::AlignVCenter | Qt::AlignLeft, item.text());
            break;
        case SidebarItem::Kind::recoveredRow: {
            const Workspace& w = *item.workspace;
            const QRect r = recoveredInner(rect);
            QPainterPath path;
            path.addRoundedRect(QRectF(r), Radius::control, Radius::control);
            if (hovered)
                p.fillPath(path, palette.surfaceHover);
            WorkspaceRow::paintWash(p, QRectF(r), WorkspaceSignal::Failed, false, palette,
                                    Radius::control);
            WorkspaceRow::paintAgentMark(
                p,
                QRectF(r.left() + kMarkX, r.center().y() - kRecoveredMarkSide / 2,
                       kRecoveredMarkSide, kRecoveredMarkSide),
                w.cliAgent, palette);
            const QRect resume = resumeRect(rect);
            // Moves leftwards as things are placed: it starts beside Resume, steps past the age
            // when there is one, and what remains goes to the name.
            int right = resume.left() - Spacing::m;
            if (const std::optional<QString> age =
                    WorkspaceRowModel::shortAgo(w.lastActivity, m_now)) {
                p.setFont(VarnuFont::monospace(kSidebarListViewSmallPoints));
                p.setPen(palette.textDim);
                const int aw = int(QFontMetricsF(p.font()).horizontalAdvance(*age)) + kAgeSlack;
                p.drawText(QRect(right - aw, r.top(), aw, r.height()),
                           Qt::AlignVCenter | Qt::AlignRight, *age);
                right -= aw + Spacing::m;
            }
            const QFont nameFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
            p.setFont(nameFont);
            p.setPen(palette.text);
            const QRect nameRect(r.left() + kRecoveredNameIndent, r.top(),
                                 right - r.left() - kRecoveredNameIndent, r.height());
            p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetricsF(nameFont).elidedText(w.displayName(), Qt::ElideRight,
                                                          nameRect.width()));
            paintButton(p, resume, QStringLiteral("Resume"),
                        m_state.commandRunning ? palette.textFaint : palette.text,
                        hovered ? palette.surfaceHover : QColor(Qt::transparent));
            Symbols::paint(p,
                           dismissRect(rect).adjusted(kSymbolInset, kSymbolInset, -kSymbolInset,
                                                      -kSymbolInset),
                           QStringLiteral("xmark"), hovered ? palette.textDim : palette.textFaint);
            break;
        }
        case SidebarItem::Kind::sharedRow: {
            const SharedConversation& s = m_state.shares[item.index];
            // The button rectangles are passed in, not worked out by the painter, so the row draws
            // them where hitAt() looks for them.
            SharedRowPainter::paint(p, recoveredInner(rect), s,
                                    m_state.active == VarnuTab::shared(s.workspaceId), hovered,
                                    acceptRect(rect), leaveRect(rect), palette);
            break;
        }
        case SidebarItem::Kind::rule: {
            const QRect r = SidebarItemParts::ruleInner(rect);
            // Failure outranks done, and a rule that is neither gets the warning tone.
            const QColor tone = item.failed ? palette.danger
                                : item.done ? palette.success
                                            : palette.warning;
            p.setPen(Qt::NoPen);
            p.setBrush(tone);
            p.drawEllipse(QRectF(r.left(), r.top() + kRuleDotTop, kRuleDotSide, kRuleDotSide));
            // In agents mode a rule has a button whatever it is about, and its text is narrowed
            // for it; in workspaces mode the text takes the full width. hitAt() and partRect()
            // apply the same test.
            const bool hasAction = m_state.mode == SidebarMode::agents;
            p.setPen(palette.textMid);
            p.setFont(SidebarItemParts::ruleFont());
            p.drawText(SidebarItemParts::ruleText(rect, hasAction),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, item.text());
            if (hasAction) {
                // An acceptance in flight shows so, and takes no second press.
                const bool busy = ruleBusy(item);
                paintButton(p, ruleActionRect(rect),
                            busy ? QStringLiteral("…") : ruleActionTitle(item.index),
                            busy ? palette.textFaint : palette.text, palette.surfaceHover);
            }
            break;
        }
        case SidebarItem::Kind::hostRow: {
            const AgentHost& h = m_state.hosts.hosts[item.index];
            HostRowPainter::Input in;
            in.host = &h;
            in.latestAgentBuild = m_state.hosts.latestAgentBuild;
            in.selected = m_state.active == VarnuTab::host(h.id);
            in.hovering = hovered;
            HostRowPainter::paint(p, rect, in, palette);
            break;
        }
    }
    p.restore();
}

std::optional<SidebarListView::Hit> SidebarListView::hitAt(const QPoint& pos) const {
    // Takes a viewport position. The workspace pointer placed in a Hit leads into m_state, so it
    // holds until the next apply(); work that outlasts the press needs its own copy or the id.
    const qsizetype index = m_list.itemAt(pos.y() + verticalScrollBar()->value());
    if (index < 0)
        return std::nullopt;
    const SidebarItem& item = m_list.items[index];
    const QRect rect = itemRect(index);
    switch (item.kind) {
        case SidebarItem::Kind::newWorkspace:
            return Hit{Action::newWorkspace};
        case SidebarItem::Kind::addAgent:
            return Hit{Action::enrol};
        case SidebarItem::Kind::groupHeader:
            return Hit{Action::toggleGroup, nullptr, item.group, m_list.groups[item.group].id};
        case SidebarItem::Kind::workspaceRow:
            return Hit{Action::openWorkspace, item.workspace};
        case SidebarItem::Kind::recoveredRow:
            // A recovered row has no action of its own: a press beside its two buttons hits
            // nothing, and the cursor stays an arrow there.
            if (resumeRect(rect).contains(pos))
                return Hit{Action::resume, item.workspace};
            if (dismissRect(rect).contains(pos))
                return Hit{Action::dismiss, item.workspace};
            return std::nullopt;
        case SidebarItem::Kind::sharedRow: {
            const SharedConversation& s = m_state.shares[item.index];
            // On an accepted share the place of the Accept button belongs to the row, so a press
            // there opens the conversation. The two buttons name the share by its id, while
            // opening uses the workspace's id.
            if (s.pending && acceptRect(rect).contains(pos))
                return Hit{Action::acceptShare, nullptr, item.index, s.id};
            if (leaveRect(rect).contains(pos))
                return Hit{Action::leaveShare, nullptr, item.index, s.id};
            return Hit{Action::openShared, nullptr, item.index, s.workspaceId};
        }
        case SidebarItem::Kind::rule:
            // An invitation's Accept names the invitation it was shown for: the list the
            // sidebar holds may have moved on since.
            if (m_state.mode == SidebarMode::agents && !ruleBusy(item) &&
                ruleActionRect(rect).contains(pos))
                return Hit{Action::ruleAction, nullptr, item.index,
                           item.index >= 0 ? m_state.hosts.invites[item.index].token : QString()};
            return std::nullopt;
        case SidebarItem::Kind::hostRow:
            return Hit{Action::openHost, nullptr, item.index, m_state.hosts.hosts[item.index].id};
        case SidebarItem::Kind::statusLine:
            // The text of a status line doesn't react; just the cross of a notice does.
            if (item.status().kind == SessionStatusPresentation::Kind::notice &&
                noticeDismissRect(rect).contains(pos))
                return Hit{Action::dismissNotice, item.workspace};
            return std::nullopt;
        case SidebarItem::Kind::note:
        case SidebarItem::Kind::heading:
            return std::nullopt;
    }
    return std::nullopt;
}

QRect SidebarListView::partRect(qsizetype index, Action action) const {
    // Answers with an empty rectangle when the item lacks the button asked for, which press()
    // takes as a refusal. Actions of a whole row get the row's rectangle without a check of its
    // kind, as press() settles that through hitAt().
    const QRect rect = itemRect(index);
    if (rect.isNull())
        return {};
    const SidebarItem& item = m_list.items[index];
    using Kind = SidebarItem::Kind;
    switch (action) {
        case Action::resume:
            return item.kind == Kind::recoveredRow ? resumeRect(rect) : QRect();
        case Action::dismiss:
            return item.kind == Kind::recoveredRow ? dismissRect(rect) : QRect();
        case Action::acceptShare:
            return item.kind == Kind::sharedRow && m_state.shares[item.index].pending
                       ? acceptRect(rect)
                       : QRect();
        case Action::leaveShare:
            return item.kind == Kind::sharedRow ? leaveRect(rect) : QRect();
        case Action::ruleAction:
            return item.kind == Kind::rule && m_state.mode == SidebarMode::agents
                       ? ruleActionRect(rect)
                       : QRect();
        case Action::dismissNotice:
            return item.kind == Kind::statusLine &&
                           item.status().kind == SessionStatusPresentation::Kind::notice
                       ? noticeDismissRect(rect)
                       : QRect();
        case Action::workspaceMenu:
            // The one button hitAt() doesn't report by itself: it lies inside the row, whose hit
            // is openWorkspace.
            return item.kind == Kind::workspaceRow
                       ? WorkspaceRow::actionsRect(rect.adjusted(kRowIndent, 0, 0, 0))
                       : QRect();
        case Action::newWorkspace:
        case Action::toggleGroup:
        case Action::openWorkspace:
        case Action::openShared:
        case Action::enrol:
        case Action::openHost:
            return rect;
    }
    return {};
}

// Presses an item without a mouse, by aiming at a point and asking hitAt() what is there, so the
// mouse's rules hold here too: an invitation whose acceptance is in flight refuses the press.
// Returns true when activated was sent. A row scrolled out of view can be pressed as well, since
// itemRect() and hitAt() apply the scroll offset in opposite directions.
bool SidebarListView::press(qsizetype index, Action action) {
    const QRect part = partRect(index, action);
    if (part.isEmpty())
        return false;
    // A row's own press lands at its leading edge, clear of its buttons.
    const bool button = part != itemRect(index);
    const QPoint pos = button ? part.center() : QPoint(part.left() + Spacing::l, part.center().y());
    std::optional<Hit> hit = hitAt(pos);
    if (!hit)
        return false;
    // The actions button reads as a hit on its row, so the hit is changed here as in
    // mousePressEvent(). The anchor is the button's rectangle on the screen, from which a popover
    // can be placed.
    if (action == Action::workspaceMenu && hit->action == Action::openWorkspace) {
        hit->action = Action::workspaceMenu;
        hit->anchor = QRect(viewport()->mapToGlobal(part.topLeft()), part.size());
    }
    // The point may belong to something else than was asked for: openWorkspace on a host row finds
    // openHost there and is refused.
    if (hit->action != action)
        return false;
    hit->global = viewport()->mapToGlobal(pos);
    Q_EMIT activated(*hit);
    return true;
}

void SidebarListView::mouseMoveEvent(QMouseEvent* e) {
    // Remembered so that apply() can find the row under a pointer that hasn't moved while the list
    // changed beneath it.
    m_pointerY = e->position().toPoint().y();
    const qsizetype index = m_list.itemAt(m_pointerY + verticalScrollBar()->value());
    if (index != m_hover) {
        // The exchange stores the new row and hands back the old one, so the row left loses its
        // highlight and the row entered gains it, without a repaint of the others.
        updateItem(std::exchange(m_hover, index));
        updateItem(index);
    }
    const std::optional<Hit> hit = hitAt(e->position().toPoint());
    viewport()->setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SidebarListView::leaveEvent(QEvent* e) {
    // Cleared before the held list comes in: apply() looks for a hovered row just when m_hover is
    // not negative, and the pointer is no longer over any.
    updateItem(std::exchange(m_hover, -1));
    QAbstractScrollArea::leaveEvent(e);
    applyHeld();
}

void SidebarListView::mousePressEvent(QMouseEvent* e) {
    std::optional<Hit> hit = hitAt(e->position().toPoint());
    if (!hit)
        return;
    hit->global = e->globalPosition().toPoint();
    if (e->button() == Qt::RightButton) {
        // A right click opens a menu on workspace rows alone. The anchor stays unset, unlike for
        // the actions button, so the menu can be told apart and opened at the point pressed.
        if (hit->action == Action::openWorkspace) {
            hit->action = Action::workspaceMenu;
            Q_EMIT activated(*hit);
        }
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // Not negative here, because hitAt() found an item at this very position.
    const qsizetype index =
        m_list.itemAt(e->position().toPoint().y() + verticalScrollBar()->value());
    // A press on the row's actions button opens the menu, not the tab.
    if (hit->action == Action::openWorkspace) {
        const QRect button =
            WorkspaceRow::actionsRect(itemRect(index).adjusted(kRowIndent, 0, 0, 0));
        if (button.contains(e->position().toPoint())) {
            hit->action = Action::workspaceMenu;
            hit->anchor = QRect(viewport()->mapToGlobal(button.topLeft()), button.size());
        }
    }
    // The keyboard carries on from the row pressed, and a popover opened from it gives the
    // focus back there. The row is under the pointer, so it is marked without scrolling: a
    // row cut off at an edge stays where it was pressed, and the menu opens at its button.
    if (rowAction(index)) {
        m_current = index;
        viewport()->update();
    }
    // What needs `index` is done above: a listener may refresh the list during the signal, after
    // which the number could mean another row.
    Q_EMIT activated(*hit);
    // The person acted: a list held back for the pointer comes in now, after the press.
    if (m_held)
        QMetaObject::invokeMethod(
            this,
            [self = QPointer(this)] {
                // Runs from the event loop, once the handlers of this press have returned;
                // applying the list sooner would replace the state that the hit's workspace
                // pointer leads into.
                if (self)
                    self->applyHeld();
            },
            Qt::QueuedConnection);
}

bool SidebarListView::viewportEvent(QEvent* e) {
    if (e->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(e);
    // Tooltips are worked out from the position when Qt asks for one, since the rows are not
    // widgets that could carry their own.
    auto* help = static_cast<QHelpEvent*>(e);
    const QPoint pos = help->pos();
    const qsizetype index = m_list.itemAt(pos.y() + verticalScrollBar()->value());
    QString tip;
    if (index >= 0) {
        const SidebarItem& item = m_list.items[index];
        const QRect rect = itemRect(index);
        switch (item.kind) {
            case SidebarItem::Kind::newWorkspace: {
                int online = 0;
                const HostList& agents =
                    m_state.hosts.hasLoaded ? m_state.hosts.hosts : m_state.data.hosts;
                for (const AgentHost& h : agents)
                    online += h.status == QLatin1String("online") ? 1 : 0;
                tip = newWorkspaceRow(online).help;
                break;
            }
            case SidebarItem::Kind::addAgent:
                tip = QStringLiteral("Enrol a new machine so workspaces can run on it");
                break;
            case SidebarItem::Kind::groupHeader:
                tip = hostGroupHelp(m_list.groups[item.group]);
                break;
            case SidebarItem::Kind::workspaceRow: {
                // Just the fields the tooltip needs are set here; the rest of the input keeps its
                // defaults.
                WorkspaceRow::Input in;
                in.workspace = item.workspace;
                in.notificationsOn = m_state.notificationsOn.contains(item.workspace->id);
                tip = WorkspaceRow::toolTipAt(rect.adjusted(kRowIndent, 0, 0, 0), pos, in);
                break;
            }
            case SidebarItem::Kind::recoveredRow:
                // The buttons are tested first. Elsewhere the right half tells the last activity,
                // if known, and the left half the full name, which may be elided in the row: in a
                // row 248 wide, centred on 123, x 130 gives the activity and x 60 the name.
                if (resumeRect(rect).contains(pos))
                    tip = QStringLiteral(
                        "Start the CLI again in the same folder, under the same workspace "
                        "id. Nothing is deleted.");
                else if (dismissRect(rect).contains(pos))
                    tip = QStringLiteral("Remove this row from Varnu. The folder on ") +
                          item.workspace->agentHostHostname + QStringLiteral(" is left untouched.");
                else if (item.workspace->lastActivity && pos.x() > rect.center().x())
                    tip = QStringLiteral("Last activity: ") +
                          QLocale().toString(item.workspace->lastActivity->toLocalTime(),
                                             QLocale::ShortFormat);
                else
                    tip = item.workspace->displayName();
                break;
            case SidebarItem::Kind::sharedRow: {
                const SharedConversation& s = m_state.shares[item.index];
                // The same order and the same pending test as in hitAt(), so the help shown is
                // that of the action a press would take.
                if (s.pending && acceptRect(rect).contains(pos))
                    tip = s.acceptHelp;
                else if (leaveRect(rect).contains(pos))
                    tip = s.leaveHelp;
                else
                    tip = s.help;
                break;
            }
            case SidebarItem::Kind::hostRow: {
                HostRowPainter::Input in;
                in.host = &m_state.hosts.hosts[item.index];
                in.latestAgentBuild = m_state.hosts.latestAgentBuild;
                tip = HostRowPainter::toolTipAt(rect, pos, in);
                break;
            }
            default:
                break;
        }
    }
    // An empty tip has to hide the previous one, or the help of the row just left could linger
    // over a place that has none.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), PlainToolTip::of(tip), viewport());
    // Reports the event as handled, so the base class doesn't process the tooltip request as well.
    return true;
}

}  // namespace varnu
