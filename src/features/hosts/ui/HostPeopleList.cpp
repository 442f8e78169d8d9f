/*
 * Paints the people of a host as rows of a PaintedList, with a name, a detail line, a status,
 * buttons and up to two wrapped notes. There are no widgets per row: one hidden button per action
 * is measured and painted into cached pictures, and rowParts() supplies the clickable areas. A
 * small Kind per row, kept in step with m_rows, holds what the height methods need, so it must be
 * updated before the base class is told that rows changed. Painting, hit areas and heights share
 * the same geometry helpers and constants, and a change to one has to suit the others.
 */
#include "features/hosts/ui/HostPeopleList.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/KitRule.h"
#include "design/ui/Themed.h"
#include "features/hosts/ui/HostsButton.h"
#include "platform/Worker.h"

namespace varnu {

namespace {
constexpr int kHostPeoplePadX = Spacing::l;
constexpr int kHostPeoplePadY = Spacing::m;
constexpr int kHostPeopleGap = Spacing::m;
constexpr int kHostPeopleNameGap = Spacing::xxs;
constexpr int kHostPeopleDetailGap = Spacing::xs;
constexpr qreal kHostPeopleNamePoints = TypeScale::body;
constexpr qreal kHostPeopleBodyPoints = TypeScale::footnote;
constexpr qreal kHostPeopleNotePoints = TypeScale::caption;
// A line under a row: a 2 pt mark in the waiting colour, then the wrapped text.
constexpr int kHostPeopleMarkWidth = 2;
constexpr int kHostPeopleMarkGap = Spacing::m;
constexpr int kHostPeopleRulePadY = Spacing::s;
constexpr qreal kHostPeopleRulePoints = TypeScale::footnote;

// The member order matters: the metrics are built from the fonts above them, and detailLine from
// two of the metrics. The set is created at first use and then kept, so a later font change does
// not reach it.
struct HostPeopleFonts {
    QFont name = VarnuFont::font(VarnuFont::Face::Regular, kHostPeopleNamePoints);
    QFont body = VarnuFont::font(VarnuFont::Face::Regular, kHostPeopleBodyPoints);
    QFont mono = VarnuFont::monospace(kHostPeopleNotePoints);
    QFont rule = VarnuFont::font(VarnuFont::Face::Regular, kHostPeopleRulePoints);
    QFontMetrics nm{name};
    QFontMetrics bm{body};
    QFontMetrics mm{mono};
    // The detail line mixes the body and the monospace font, so it is as tall as the taller one
    // and each text is centred in it.
    int detailLine = std::max(bm.height(), mm.height());

    static const HostPeopleFonts& get() {
        static const HostPeopleFonts fonts;
        return fonts;
    }
};

Role hostPeopleStatusRole(const QString& status) {
    if (status == QLatin1String("pending"))
        return Role::Warning;
    if (status == QLatin1String("active"))
        return Role::TextDim;
    if (status == QLatin1String("disabled"))
        return Role::Danger;
    // A status not known here is still painted, just in the faintest colour.
    return Role::TextFaint;
}

HostsButton::Kind hostPeopleKind(PeopleRights::Op op) {
    if (op == PeopleRights::Op::approve)
        return HostsButton::Kind::ink;
    if (op == PeopleRights::Op::restore)
        return HostsButton::Kind::quiet;
    // Every action other than approve and restore ends up here, so a newly added one looks
    // destructive until it gets its own case.
    return HostsButton::Kind::destructive;
}

QString unixLine(const AgentUserRow& row) {
    return row.unixUsername + QStringLiteral(" · uid ") + QString::number(row.unixUid);
}

// Where the parts of a row go.
struct PersonGeometry {
    // In the order of the row's actions, from left to right.
    QList<QRect> buttons;
    QRect status;
    int textLeft = 0;
    int textWidth = 0;
    int top = 0;
};
}  // namespace

namespace {
// Rows the list no longer shows are freed on a worker: ten thousand of them are a few
// milliseconds of the UI thread, and the store may still share them.
void letGo(QList<AgentUserRow> rows) {
    // The rows are emptied inside the job, so this reference is dropped while the worker runs it
    // and does not wait for the closure itself to be destroyed.
    runOn({}, [rows = std::move(rows)]() mutable { rows = {}; });
}
}  // namespace

HostPeopleList::HostPeopleList(QList<AgentUserRow> rows, bool buttons, Busy busy, Act act,
                               QWidget* parent)
    : PaintedList(parent),
      m_rows(std::move(rows)),
      m_buttons(buttons),
      m_busy(std::move(busy)),
      m_act(std::move(act)) {
    setObjectName(QStringLiteral("hostPeopleList"));
    setAccessibleName(QStringLiteral("People"));
    // The button pictures have the theme's colours painted in, so they are dropped and painted
    // again on demand. The measured sizes are kept.
    followTheme(this, [this] { m_stamps.clear(); });
    m_kinds.reserve(std::size_t(m_rows.size()));
    // Read as const, because a loop over the plain member could detach the list and copy the rows
    // shared with the store.
    for (const AgentUserRow& row : std::as_const(m_rows))
        m_kinds.push_back(kindOf(row));
    // Must come after m_kinds is filled, since the height methods index it by row.
    resetRows();
}

HostPeopleList::~HostPeopleList() = default;

// Takes over a new list in the cheapest way that fits: nothing for the same data, single rows when
// the people and their order are unchanged, and a full reset otherwise.
void HostPeopleList::follow(QList<AgentUserRow> rows, bool buttons, Act act) {
    // Replaced before any early return, so the buttons use the newest callback even when the rows
    // are the same.
    m_act = std::move(act);
    // The store hands the same list again when another of its parts changed.
    if (buttons == m_buttons && rows.constData() == m_rows.constData() &&
        rows.size() == m_rows.size())
        return;
    bool same = buttons == m_buttons && rows.size() == m_rows.size();
    // Ids are compared by position, so the same people in another order count as a different list.
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = rows.at(i).id == m_rows.at(i).id;
    if (!same) {
        // The cached heights include the buttons, so they are wrong once buttons appear or
        // disappear. They have to go before kindOf() runs below.
        if (buttons != m_buttons)
            m_statusTops.clear();
        m_buttons = buttons;
        letGo(std::exchange(m_rows, std::move(rows)));
        m_kinds.clear();
        m_kinds.reserve(std::size_t(m_rows.size()));
        for (const AgentUserRow& row : std::as_const(m_rows))
            m_kinds.push_back(kindOf(row));
        resetRows();
        return;
    }
    // The same people in the same order: only the rows that changed are measured and painted.
    // Read through const references: a write access would copy the rows the store shares.
    const QList<AgentUserRow> before = std::exchange(m_rows, std::move(rows));
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const AgentUserRow& now = m_rows.at(i);
        if (now == before.at(i))
            continue;
        // Updated before rowChanged(), so that a new height is worked out from the new status.
        m_kinds[std::size_t(i)] = kindOf(now);
        rowChanged(int(i));
    }
    letGo(before);
}

// The order is fixed: the root note first, then the pending one. Heights and painting ask for
// notes by index, and kindOf() repeats both conditions to count them without building text. Change
// a condition or the order here and kindOf() and guessedRuleHeight() must follow, or an index may
// run past the list.
QStringList HostPeopleList::rulesOf(const AgentUserRow& row) {
    QStringList rules;
    if (row.unixUid == 0 || row.unixUsername == QLatin1String("root"))
        rules << QStringLiteral(
            "Mapped to root. Everything this person opens here runs as root and writes "
            "root-owned files, and their CLI has to be installed and authenticated for root as "
            "well.");
    if (row.status == QLatin1String("pending"))
        rules << QStringLiteral(
                     "They proved this identity by running varnu-agent join on the "
                     "machine as ") +
                     row.unixUsername +
                     QStringLiteral(
                         ". Until somebody approves it, everything they try here is "
                         "refused.");
    return rules;
}

// Empty when the list was given without buttons, which also leaves the row without clickable
// areas.
QList<PeopleRights::Op> HostPeopleList::opsOf(int row) const {
    return m_buttons ? PeopleRights::buttons(m_rows[row].status) : QList<PeopleRights::Op>();
}

// One hidden button per action, made when first needed and owned by the list. The reference points
// into the map, so assigning to it stores the button. The const_cast is there because const
// painting and measuring methods need a parent for it.
HostsButton* HostPeopleList::face(PeopleRights::Op op) const {
    HostsButton*& face = m_faces[op];
    if (!face) {
        face = new HostsButton(PeopleRights::title(op), hostPeopleKind(op),
                               const_cast<HostPeopleList*>(this));
        face->setObjectName(QStringLiteral("hostPersonButtonFace"));
        face->hide();
    }
    return face;
}

// Measured once for each action and busy state. The shared button is put back into the state it
// was in, so that measuring leaves no trace on it.
QSize HostPeopleList::faceSize(PeopleRights::Op op, bool busy) const {
    QSize& size = m_faceSizes[{op, busy}];
    if (size.isEmpty()) {
        HostsButton* button = face(op);
        const bool was = button->isBusy();
        button->setBusy(busy);
        size = button->sizeHint();
        button->setBusy(was);
    }
    return size;
}

HostPeopleList::Kind HostPeopleList::kindOf(const AgentUserRow& row) const {
    Kind kind;
    // The same few statuses over and over: each one's buttons are measured once.
    auto top = m_statusTops.constFind(row.status);
    if (top == m_statusTops.constEnd()) {
        const HostPeopleFonts& f = HostPeopleFonts::get();
        // The part above the notes is as tall as the tallest of three: name plus detail line, the
        // status text, and the highest button. Buttons are measured in their idle state, so a row
        // keeps its height when it becomes busy.
        int h = std::max(f.nm.height() + kHostPeopleNameGap + f.detailLine, f.bm.height());
        if (m_buttons) {
            for (PeopleRights::Op op : PeopleRights::buttons(row.status))
                h = std::max(h, faceSize(op, false).height());
        }
        top = m_statusTops.insert(row.status, h);
    }
    kind.top = *top;
    // These two flags stand for the notes of rulesOf(). A pending person with uid 0 has both, so
    // that row gets two notes.
    kind.root = row.unixUid == 0 || row.unixUsername == QLatin1String("root");
    kind.pending = row.status == QLatin1String("pending");
    return kind;
}

// What remains for the words after the padding on both sides, the mark and its gap. At least 1, so
// that a very narrow row still gives the lines a positive width.
int HostPeopleList::ruleTextWidth(int rowWidth) const {
    return std::max(1, rowWidth - 2 * kHostPeoplePadX - kHostPeopleMarkWidth - kHostPeopleMarkGap);
}

// `width` is that of the whole row; the callback narrows it to the text. `rule` has to be below
// the number of notes the row has.
const QTextLayout& HostPeopleList::ruleLayout(int row, int rule, int width) const {
    return layoutOf(row, rule, width, [&](QTextLayout& layout) {
        layout.setText(rulesOf(m_rows[row])[rule]);
        layout.setFont(HostPeopleFonts::get().rule);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        while (true) {
            // An invalid line means that all the text is placed. The width has to be set before
            // the height is read, because it decides what goes on the line.
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(ruleTextWidth(width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
    });
}

// The gap above the note, padding over and under the text, and the text height rounded up to whole
// pixels. paintRow() moves down by these same amounts, so the two have to change together.
int HostPeopleList::ruleHeight(const QTextLayout& layout) {
    return kHostPeopleDetailGap + 2 * kHostPeopleRulePadY +
           int(std::ceil(layout.boundingRect().height()));
}

// The height of a note without laying out the row's own text. The result is kept for one width at
// a time, so resizing lays out just two samples however long the list is.
int HostPeopleList::guessedRuleHeight(bool root, int width) const {
    if (m_guessWidth != width) {
        // Laid out aside from the rows' own layouts: a row with the same words, wrapped.
        AgentUserRow sample;
        sample.unixUsername = QStringLiteral("username");
        // Uid 0 together with "pending" makes rulesOf() return both notes, root at index 0 and
        // pending at 1. The pending note contains the user name, so a much longer name may wrap to
        // more lines than this guess allows.
        sample.unixUid = 0;
        sample.status = QStringLiteral("pending");
        const QStringList rules = rulesOf(sample);
        for (std::size_t i = 0; i < 2; ++i) {
            QTextLayout layout(rules[qsizetype(i)], HostPeopleFonts::get().rule);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            qreal y = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(ruleTextWidth(width));
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            layout.endLayout();
            m_guessed[i] = ruleHeight(layout);
        }
        m_guessWidth = width;
    }
    return m_guessed[root ? 0 : 1];
}

// The cheap counterpart of rowHeight(). The padding and the upper part are exact, and just the
// notes are guessed.
int HostPeopleList::estimatedRowHeight(int row, int width) const {
    const Kind& kind = m_kinds[std::size_t(row)];
    int h = kHostPeoplePadY + kind.top + kHostPeoplePadY;
    if (kind.root)
        h += guessedRuleHeight(true, width);
    if (kind.pending)
        h += guessedRuleHeight(false, width);
    return h;
}

// The exact height, which lays out each note of the row. Counting the flags gives the same indexes
// as rulesOf(): a row that is merely pending has its one note at index 0.
int HostPeopleList::rowHeight(int row, int width) const {
    const Kind& kind = m_kinds[std::size_t(row)];
    int h = kHostPeoplePadY + kind.top + kHostPeoplePadY;
    const int rules = int(kind.root) + int(kind.pending);
    for (int i = 0; i < rules; ++i)
        h += ruleHeight(ruleLayout(row, i, width));
    return h;
}

namespace {
PersonGeometry personGeometry(const QRect& rect, const QString& status,
                              const QList<QSize>& buttons) {
    const HostPeopleFonts& f = HostPeopleFonts::get();
    PersonGeometry g;
    g.top = rect.top() + kHostPeoplePadY;
    // QRect::right() is the last pixel inside, so a row 600 wide starting at 0 has right() 599 and
    // its edge at 600.
    int right = rect.right() + 1 - kHostPeoplePadX;
    // Placed from the last button leftwards. With widths 80 and 60, the second starts 60 left of
    // the padded edge, and the first starts a gap and 80 further left. The gap taken after each
    // button also separates the status from the first one.
    for (qsizetype i = buttons.size() - 1; i >= 0; --i) {
        right -= buttons[i].width();
        g.buttons.prepend(QRect(QPoint(right, g.top), buttons[i]));
        right -= kHostPeopleGap;
    }
    const int statusWidth = f.bm.horizontalAdvance(status);
    g.status = QRect(right - statusWidth, g.top, statusWidth, f.bm.height());
    g.textLeft = rect.left() + kHostPeoplePadX;
    // The text gets what the status and buttons leave, and zero rather than a negative width when
    // they fill the row.
    g.textWidth = std::max(0, g.status.left() - kHostPeopleGap - g.textLeft);
    return g;
}
}  // namespace

// The row's buttons as this row shows them: the faces are shared by every row, and a busy one
// is wider (it shows a spinner), so each is set to the row's state before it is measured.
QList<QSize> HostPeopleList::faceSizes(const QList<PeopleRights::Op>& ops, bool busy) const {
    QList<QSize> sizes;
    for (PeopleRights::Op op : ops)
        sizes << faceSize(op, busy);
    return sizes;
}

void HostPeopleList::stampFace(QPainter& painter, PeopleRights::Op op, bool busy,
                               const QRect& at) const {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The key includes the size and the pixel ratio, so moving to a screen with another scale
    // makes a new picture instead of stretching the old one.
    QPixmap& picture = m_stamps[{op, busy, at.width(), at.height(), dpr}];
    if (picture.isNull()) {
        // The pixmap is sized in device pixels: a button of 80 by 28 at ratio 2 needs 160 by 56.
        // Setting the ratio afterwards lets the painter go on using the button's own coordinates.
        picture = QPixmap((QSizeF(at.size()) * dpr).toSize());
        picture.setDevicePixelRatio(dpr);
        // A new pixmap has undefined content, which would show wherever the button does not paint.
        picture.fill(Qt::transparent);
        HostsButton* button = face(op);
        // Set every time, because the one button per action serves all rows and may have been left
        // in the other state.
        button->setBusy(busy);
        QPainter p(&picture);
        stamp(p, button, QRect(QPoint(0, 0), at.size()));
    }
    painter.drawPixmap(at.topLeft(), picture);
}

QList<PaintedListPart> HostPeopleList::rowParts(int row, const QRect& rect) const {
    const QList<PeopleRights::Op> ops = opsOf(row);
    if (ops.isEmpty())
        return {};
    const AgentUserRow& person = m_rows[row];
    const bool busy = m_busy && m_busy(person);
    // The same inputs as in paintRow(), so the clickable areas lie exactly on the painted buttons.
    // A busy row has wider buttons, and its parts are disabled.
    const PersonGeometry g =
        personGeometry(rect, PeopleRights::statusLabel(person.status), faceSizes(ops, busy));
    QList<PaintedListPart> parts;
    for (qsizetype i = 0; i < ops.size(); ++i)
        parts << PaintedListPart{g.buttons[i],
                                 PeopleRights::title(ops[i]) + QLatin1Char(' ') + person.email,
                                 {},
                                 !busy,
                                 false,
                                 // The act may rebuild the page this list is on: it gets copies.
                                 [act = m_act, op = ops[i], person](const QRect&) {
                                     if (act)
                                         act(op, person);
                                 }};
    return parts;
}

void HostPeopleList::paintRow(QPainter& painter, int row, const QRect& rect,
                              const PaintedRowState&) const {
    const Palette& pal = currentPalette();
    const HostPeopleFonts& f = HostPeopleFonts::get();
    const AgentUserRow& person = m_rows[row];
    const QList<PeopleRights::Op> ops = opsOf(row);
    const bool busy = m_busy && m_busy(person);
    const QList<QSize> sizes = faceSizes(ops, busy);
    const QString status = PeopleRights::statusLabel(person.status);
    const PersonGeometry g = personGeometry(rect, status, sizes);

    // The name, and under it the e-mail (under a display name) and the UNIX user.
    painter.setFont(f.name);
    painter.setPen(pal.text);
    // Without a display name the e-mail takes the name's place, and the detail line then holds
    // just the UNIX user.
    painter.drawText(
        QPoint(g.textLeft, g.top + f.nm.ascent()),
        f.nm.elidedText(person.displayName.value_or(person.email), Qt::ElideRight, g.textWidth));
    const int detailTop = g.top + f.nm.height() + kHostPeopleNameGap;
    const QString unix = unixLine(person);
    int x = g.textLeft;
    int room = g.textWidth;
    if (person.displayName) {
        const QString dot = QStringLiteral("·");
        // The UNIX user, the dot and both gaps are reserved first, so the e-mail is shortened
        // before them. With 300 of room and 100 reserved, it may take up to 200. If the room is
        // smaller than the reserve, the e-mail gets nothing and the UNIX user is shortened as
        // well.
        const int fixed =
            f.mm.horizontalAdvance(unix) + f.bm.horizontalAdvance(dot) + 2 * kHostPeopleDetailGap;
        const QString email =
            f.bm.elidedText(person.email, Qt::ElideRight, std::max(0, room - fixed));
        // Centres the text in the shared line: with a line of 18 and a font height of 14 it starts
        // 2 down, and the ascent then leads to the baseline.
        const int base = detailTop + (f.detailLine - f.bm.height()) / 2 + f.bm.ascent();
        painter.setFont(f.body);
        painter.setPen(pal.textDim);
        painter.drawText(QPoint(x, base), email);
        // Moves on by the shortened text, so the dot follows the words closely and unused room
        // goes to the UNIX user.
        x += f.bm.horizontalAdvance(email) + kHostPeopleDetailGap;
        painter.setPen(pal.textFaint);
        painter.drawText(QPoint(x, base), dot);
        x += f.bm.horizontalAdvance(dot) + kHostPeopleDetailGap;
        room = std::max(0, g.textLeft + g.textWidth - x);
    }
    painter.setFont(f.mono);
    painter.setPen(pal.textDim);
    painter.drawText(QPoint(x, detailTop + (f.detailLine - f.mm.height()) / 2 + f.mm.ascent()),
                     f.mm.elidedText(unix, Qt::ElideRight, room));

    // The status, top-aligned with the name, and the buttons.
    painter.setFont(f.body);
    painter.setPen(pal.color(hostPeopleStatusRole(person.status)));
    painter.drawText(QPoint(g.status.left(), g.top + f.bm.ascent()), status);
    for (qsizetype i = 0; i < ops.size(); ++i)
        stampFace(painter, ops[i], busy, g.buttons[i]);

    // The lines under the row.
    const Kind& kind = m_kinds[std::size_t(row)];
    // Starts from the stored height and not from the texts just painted, because rowHeight()
    // counts from the same value.
    int top = g.top + kind.top;
    const int rules = int(kind.root) + int(kind.pending);
    const QColor mark = pal.color(KitRule::markRole(Tone::waiting));
    for (int i = 0; i < rules; ++i) {
        const QTextLayout& layout = ruleLayout(row, i, rect.width());
        const int height = int(std::ceil(layout.boundingRect().height()));
        // Skips the gap and the upper padding; the lower padding follows after the text. Together
        // with the text that is ruleHeight(), so the last note ends where the row's bottom padding
        // begins.
        top += kHostPeopleDetailGap + kHostPeopleRulePadY;
        painter.fillRect(QRect(g.textLeft, top, kHostPeopleMarkWidth, height), mark);
        painter.setPen(pal.color(KitRule::textRole(Tone::waiting)));
        layout.draw(&painter, QPointF(g.textLeft + kHostPeopleMarkWidth + kHostPeopleMarkGap, top));
        top += height + kHostPeopleRulePadY;
    }
}

// Falls back to the e-mail just as the painted name does, so what is read out matches what is
// shown.
QString HostPeopleList::rowAccessibleName(int row) const {
    const AgentUserRow& person = m_rows[row];
    return person.displayName.value_or(person.email) + QStringLiteral(", ") +
           PeopleRights::statusLabel(person.status);
}

QString HostPeopleList::rowAccessibleDescription(int row) const {
    const AgentUserRow& person = m_rows[row];
    QStringList lines;
    // Without a display name the e-mail is already the row's accessible name, so it is not
    // repeated here.
    if (person.displayName)
        lines << person.email;
    lines << unixLine(person);
    // The notes are painted, not widgets, so this is where their words are added to the row's
    // description.
    lines << rulesOf(person);
    return lines.join(QStringLiteral(". "));
}

}  // namespace varnu
