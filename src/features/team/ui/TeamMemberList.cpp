/*
 * Paints an organisation's members as rows; only the spinner on the busy row is a widget of its
 * own. follow() takes the busy member and the viewer's role from the model, hands the roster to
 * the base list to compare with the rows it holds, and then places the spinner. Painting,
 * clickable parts and accessible text all read that kept state, so they agree until the next
 * follow(). rowHeight() and paintRow() add up the same lines and gaps and have to be changed
 * together.
 */
#include "features/team/ui/TeamMemberList.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <limits>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingSpinner.h"
#include "design/ui/Themed.h"
#include "features/settings/SettingsWeb.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr int kMemberTextGap = 3;
constexpr int kMemberRoleWidth = 62;
constexpr QSize kMemberMenuBox{24, 20};
constexpr qreal kMemberSpinnerScale = 0.7;
// The days kept for joined lines: far more than a screen's rows, far fewer than a roster's.
constexpr qsizetype kMemberKeptDays = 1024;

QFont memberNameFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
}
QFont memberMonoFont() {
    return VarnuFont::monospace(TypeScale::caption);
}
QFont memberJoinedFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
}

QString menuHelp(const AccountMember& member) {
    return QStringLiteral("Change what ") + member.email +
           QStringLiteral(" can do, or remove them");
}

// The heights of a row's lines, the same for every row.
struct MemberLines {
    int name;
    int mono;
    int joined;
    int monoAscent;
    int nameAscent;
    int joinedAscent;
    static const MemberLines& get() {
        // Measured on the first call and then kept, since each row asks for these heights when it
        // is laid out and again when it is painted.
        static const MemberLines lines = [] {
            const QFontMetrics n(memberNameFont()), m(memberMonoFont()), j(memberJoinedFont());
            // The name line can hold both fonts, as "you" is set in the monospace one, so it takes
            // the taller: heights of 18 and 15 give 18.
            return MemberLines{std::max(n.height(), m.height()),
                               m.height(),
                               j.height(),
                               m.ascent(),
                               n.ascent(),
                               j.ascent()};
        }();
        return lines;
    }
};
}  // namespace

// The model is held by reference and must outlive the list.
TeamMemberList::TeamMemberList(const TeamModel& team, OpenMenu openMenu, QWidget* parent)
    : RecordList(parent), m_team(team), m_openMenu(std::move(openMenu)) {
    setObjectName(QStringLiteral("teamMemberList"));
    setAccessibleName(QStringLiteral("Members"));
    // The busy row's spinner moves with its row.
    connect(this, &PaintedList::scrolled, this, [this] { placeSpinner(); });
    // Another time zone or language may be why every row is shown again.
    connect(this, &PaintedList::rowsReset, this, [this] { m_joinedDays.clear(); });
    follow();
}

QString TeamMemberList::joinedLine(const AccountMember& member) {
    if (member.joinedAt)
        return QStringLiteral("joined ") + SettingsFormat::day(member.joinedAt);
    return QStringLiteral("member of this organisation");
}

QString TeamMemberList::shownName(const AccountMember& member) {
    return member.displayName.value_or(member.email);
}

// The key is the exact join time in milliseconds, not the day, so two members who joined an hour
// apart take two entries. The returned reference points into the hash and holds only until the
// next insert or clear.
const QString& TeamMemberList::paintedJoinedLine(const AccountMember& member) const {
    const qint64 key = member.joinedAt && member.joinedAt->isValid()
                           ? member.joinedAt->toMSecsSinceEpoch()
                           : std::numeric_limits<qint64>::min();
    auto kept = m_joinedDays.constFind(key);
    if (kept == m_joinedDays.constEnd()) {
        // Emptied before the insert, so the hash never grows past 1024 entries; texts still needed
        // are formatted again as their rows are painted.
        if (m_joinedDays.size() >= kMemberKeptDays)
            m_joinedDays.clear();
        kept = m_joinedDays.insert(key, joinedLine(member));
    }
    return *kept;
}

void TeamMemberList::follow() {
    const AccountMembersResponse* roster = m_team.roster().value();
    const std::vector<AccountMember> none;
    const std::vector<AccountMember>& now = roster ? roster->members : none;
    const std::optional<QString> busy = m_team.busyMemberId();
    const std::optional<AccountRole> viewer = m_team.viewerRole();
    // A change starting or ending turns the actions control of every row on or off, and a new
    // viewer role can alter which rows have one. A change that passes straight from one member to
    // another touches just those two rows.
    const bool everyRow = busy.has_value() != m_busy.has_value() || viewer != m_viewer;
    const std::optional<QString> wasBusy = std::exchange(m_busy, busy);
    m_viewer = viewer;
    const bool kept = followRecordRows(
        now, [](const AccountMember& member) { return member.userId; },
        [&](const AccountMember& member) {
            // True for a row whose busy state flipped: going from member a to member b, it holds
            // for a and b and for nobody else. An empty optional equals no id.
            return (wasBusy == member.userId) != (busy == member.userId);
        });
    if (kept && everyRow)
        update();
    // Looked up after the rows are followed, as a new roster can move the member to another row.
    m_busyRow = busy ? indexOf(*busy) : -1;
    placeSpinner();
}

// The width is not needed, because texts are elided and never wrapped. Padding aside, line heights
// of 18, 15 and 14 give 18 + 3 + 14 = 35, or 53 with the e-mail line. An empty display name still
// counts as one, here and in paintRow().
int TeamMemberList::rowHeight(int row, int) const {
    const MemberLines& lines = MemberLines::get();
    const AccountMember& member = m_rows[std::size_t(row)];
    int h = Spacing::l + lines.name + kMemberTextGap + lines.joined + Spacing::l;
    if (member.displayName)
        h += lines.mono + kMemberTextGap;
    return h;
}

// QRect::right() is the last pixel inside, hence the + 1: in a row 300 wide starting at 0 the box
// starts at 299 + 1 - 24 = 276 and ends flush with the row.
QRect TeamMemberList::menuBox(const QRect& rowRect) const {
    return QRect(QPoint(rowRect.right() + 1 - kMemberMenuBox.width(), rowRect.top() + Spacing::l),
                 kMemberMenuBox);
}

void TeamMemberList::paintRow(QPainter& painter, int row, const QRect& rect,
                              const PaintedRowState& state) const {
    const Palette& pal = currentPalette();
    const MemberLines& lines = MemberLines::get();
    const AccountMember& member = m_rows[std::size_t(row)];
    const QRect menu = menuBox(rect);
    // Columns are set from the right edge, and the menu's width is taken even on rows without the
    // control, so the roles line up down the list.
    const int roleLeft = menu.left() - Spacing::l - kMemberRoleWidth;
    const int textWidth = std::max(0, roleLeft - Spacing::m - rect.left());
    int y = rect.top() + Spacing::l;

    // The name line: the name, then "you" on one's own row, centred on the line.
    const QFont nameFont = memberNameFont();
    const QFont mono = memberMonoFont();
    const QFontMetrics nm(nameFont), mm(mono);
    const QString you = QStringLiteral("you");
    // Room for "you" is taken off before the name is elided, so a long name is cut short and the
    // mark stays clear of the role.
    const int youWidth = member.isSelf ? Spacing::m + mm.horizontalAdvance(you) : 0;
    const QString name =
        nm.elidedText(shownName(member), Qt::ElideRight, std::max(0, textWidth - youWidth));
    painter.setFont(nameFont);
    painter.setPen(pal.text);
    // drawText() takes a baseline, so the spare height is halved and the ascent added. Text 15
    // high with an ascent of 12, in a line of 18, sits at y + 1 + 12.
    const int nameBase = y + (lines.name - nm.height()) / 2 + nm.ascent();
    painter.drawText(QPoint(rect.left(), nameBase), name);
    if (member.isSelf) {
        painter.setFont(mono);
        painter.setPen(pal.textDim);
        painter.drawText(QPoint(rect.left() + nm.horizontalAdvance(name) + Spacing::m,
                                y + (lines.name - mm.height()) / 2 + mm.ascent()),
                         you);
    }
    y += lines.name + kMemberTextGap;
    if (member.displayName) {
        painter.setFont(mono);
        painter.setPen(pal.textDim);
        painter.drawText(QPoint(rect.left(), y + lines.monoAscent),
                         mm.elidedText(member.email, Qt::ElideRight, textWidth));
        y += lines.mono + kMemberTextGap;
    }
    painter.setFont(memberJoinedFont());
    painter.setPen(pal.textFaint);
    painter.drawText(QPoint(rect.left(), y + lines.joinedAscent),
                     QFontMetrics(memberJoinedFont())
                         .elidedText(paintedJoinedLine(member), Qt::ElideRight, textWidth));

    // The role, top-aligned with the name line's box.
    painter.setFont(mono);
    painter.setPen(pal.textMid);
    painter.drawText(QPoint(roleLeft, rect.top() + Spacing::l + lines.monoAscent),
                     mm.elidedText(member.role, Qt::ElideRight, kMemberRoleWidth));

    // The actions control (the spinner of a busy row is a widget of its own).
    if (m_busy == member.userId || TeamModel::actionsFor(m_viewer, member).isEmpty())
        return;
    // The busy row has already returned, so a set m_busy means another member is being changed:
    // the control is still drawn, but faint and without a hover fill.
    const bool enabled = !m_busy;
    if (state.hoveredPart == 0 && enabled)
        painter.fillRect(menu, pal.surfaceHover);
    const qreal side = Symbols::boxSide(TypeScale::footnote);
    // QRect::center() names a pixel, and the added half moves to its middle: a box 24 wide at 276
    // gives 287, then 287.5.
    const QRectF box(QPointF(menu.center()) - QPointF(side, side) / 2 + QPointF(0.5, 0.5),
                     QSizeF(side, side));
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, box, QStringLiteral("ellipsis"), enabled ? pal.textMid : pal.textFaint);
}

// Tests the same condition as paintRow(), so a row has a clickable part just when its control is
// drawn.
QList<PaintedListPart> TeamMemberList::rowParts(int row, const QRect& rect) const {
    const AccountMember& member = m_rows[std::size_t(row)];
    if (m_busy == member.userId || TeamModel::actionsFor(m_viewer, member).isEmpty())
        return {};
    const QString help = menuHelp(member);
    // The handler keeps its own copy of the member, so it does not depend on m_rows staying as it
    // is. The menu is anchored one pixel below the box, as bottomLeft() is still inside it.
    return {
        PaintedListPart{menuBox(rect), help, help, !m_busy, true, [this, member](const QRect& box) {
                            if (m_openMenu)
                                m_openMenu(member, mapToGlobal(box.bottomLeft() + QPoint(0, 1)));
                        }}};
}

QString TeamMemberList::rowAccessibleName(int row) const {
    const AccountMember& member = m_rows[std::size_t(row)];
    QString name = shownName(member);
    if (member.isSelf)
        name += QStringLiteral(", you");
    return name + QStringLiteral(", ") + member.role;
}

// The e-mail is added only beside a display name; without one it is already the row's accessible
// name.
QString TeamMemberList::rowAccessibleDescription(int row) const {
    const AccountMember& member = m_rows[std::size_t(row)];
    QString description = joinedLine(member);
    if (member.displayName)
        description = member.email + QStringLiteral(", ") + description;
    return description;
}

void TeamMemberList::resizeEvent(QResizeEvent* event) {
    PaintedList::resizeEvent(event);
    placeSpinner();
}

// Can be called at any time, as it works from m_busyRow alone: follow(), scrolling and resizing
// all end here.
void TeamMemberList::placeSpinner() {
    const int row = m_busyRow;
    if (row < 0) {
        // Gone at once: a spinner only scheduled for deletion would still be found here, and
        // a change that starts before it goes would show it and then lose it.
        delete m_spinner.data();
        return;
    }
    // The QPointer clears itself when the spinner is deleted, so the next change makes a new one.
    if (!m_spinner) {
        m_spinner = new BillingSpinner(this);
        m_spinner->setObjectName(QStringLiteral("memberBusy"));
    }
    const QRect box = menuBox(rowRect(row));
    // QSize rounds the scaled result to whole pixels: a hint of 24 becomes 16.8 and then 17.
    const QSize side = m_spinner->sizeHint() * kMemberSpinnerScale;
    m_spinner->setGeometry(QRect(box.center() - QPoint(side.width(), side.height()) / 2, side));
    m_spinner->show();
}

}  // namespace varnu
