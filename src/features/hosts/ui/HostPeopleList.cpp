#include "features/hosts/ui/HostPeopleList.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/KitRule.h"
#include "design/ui/Themed.h"
#include "features/hosts/ui/HostsButton.h"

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

struct HostPeopleFonts {
    QFont name = VarnuFont::font(VarnuFont::Face::Regular, kHostPeopleNamePoints);
    QFont body = VarnuFont::font(VarnuFont::Face::Regular, kHostPeopleBodyPoints);
    QFont mono = VarnuFont::monospace(kHostPeopleNotePoints);
    QFont rule = VarnuFont::font(VarnuFont::Face::Regular, kHostPeopleRulePoints);
    QFontMetrics nm{name};
    QFontMetrics bm{body};
    QFontMetrics mm{mono};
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
    return Role::TextFaint;
}

HostsButton::Kind hostPeopleKind(PeopleRights::Op op) {
    if (op == PeopleRights::Op::approve)
        return HostsButton::Kind::ink;
    if (op == PeopleRights::Op::restore)
        return HostsButton::Kind::quiet;
    return HostsButton::Kind::destructive;
}

QString unixLine(const AgentUserRow& row) {
    return row.unixUsername + QStringLiteral(" · uid ") + QString::number(row.unixUid);
}

// Where the parts of a row go.
struct PersonGeometry {
    QList<QRect> buttons;
    QRect status;
    int textLeft = 0;
    int textWidth = 0;
    int top = 0;
};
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
    resetRows();
}

HostPeopleList::~HostPeopleList() = default;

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

QList<PeopleRights::Op> HostPeopleList::opsOf(int row) const {
    return m_buttons ? PeopleRights::buttons(m_rows[row].status) : QList<PeopleRights::Op>();
}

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

int HostPeopleList::ruleTextWidth(int rowWidth) const {
    return std::max(1, rowWidth - 2 * kHostPeoplePadX - kHostPeopleMarkWidth - kHostPeopleMarkGap);
}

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

int HostPeopleList::rowHeight(int row, int width) const {
    const HostPeopleFonts& f = HostPeopleFonts::get();
    int top = f.nm.height() + kHostPeopleNameGap + f.detailLine;
    top = std::max(top, f.bm.height());
    for (PeopleRights::Op op : opsOf(row))
        top = std::max(top, face(op)->sizeHint().height());
    int h = kHostPeoplePadY + top;
    const int rules = int(rulesOf(m_rows[row]).size());
    for (int i = 0; i < rules; ++i) {
        const QTextLayout& layout = ruleLayout(row, i, width);
        h += kHostPeopleDetailGap + 2 * kHostPeopleRulePadY +
             int(std::ceil(layout.boundingRect().height()));
    }
    return h + kHostPeoplePadY;
}

namespace {
PersonGeometry personGeometry(const QRect& rect, const QString& status,
                              const QList<QSize>& buttons) {
    const HostPeopleFonts& f = HostPeopleFonts::get();
    PersonGeometry g;
    g.top = rect.top() + kHostPeoplePadY;
    int right = rect.right() + 1 - kHostPeoplePadX;
    for (qsizetype i = buttons.size() - 1; i >= 0; --i) {
        right -= buttons[i].width();
        g.buttons.prepend(QRect(QPoint(right, g.top), buttons[i]));
        right -= kHostPeopleGap;
    }
    const int statusWidth = f.bm.horizontalAdvance(status);
    g.status = QRect(right - statusWidth, g.top, statusWidth, f.bm.height());
    g.textLeft = rect.left() + kHostPeoplePadX;
    g.textWidth = std::max(0, g.status.left() - kHostPeopleGap - g.textLeft);
    return g;
}
}  // namespace

// The row's buttons as this row shows them: the faces are shared by every row, and a busy one
// is wider (it shows a spinner), so each is set to the row's state before it is measured.
QList<QSize> HostPeopleList::faceSizes(const QList<PeopleRights::Op>& ops, bool busy) const {
    QList<QSize> sizes;
    for (PeopleRights::Op op : ops) {
        HostsButton* button = face(op);
        button->setBusy(busy);
        sizes << button->sizeHint();
    }
    return sizes;
}

QList<PaintedListPart> HostPeopleList::rowParts(int row, const QRect& rect) const {
    const QList<PeopleRights::Op> ops = opsOf(row);
    if (ops.isEmpty())
        return {};
    const AgentUserRow& person = m_rows[row];
    const bool busy = m_busy && m_busy(person);
    const PersonGeometry g =
        personGeometry(rect, PeopleRights::statusLabel(person.status), faceSizes(ops, busy));
    QList<PaintedListPart> parts;
    for (qsizetype i = 0; i < ops.size(); ++i)
        parts << PaintedListPart{g.buttons[i],
                                 PeopleRights::title(ops[i]) + QLatin1Char(' ') + person.email,
                                 {},
                                 !busy,
                                 false};
    return parts;
}

void HostPeopleList::activatePart(int row, int part, const QRect&) {
    const QList<PeopleRights::Op> ops = opsOf(row);
    if (part < 0 || part >= ops.size() || !m_act)
        return;
    // The act may rebuild the page this list is on: it gets copies.
    const Act act = m_act;
    const AgentUserRow person = m_rows[row];
    act(ops[part], person);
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
    painter.drawText(
        QPoint(g.textLeft, g.top + f.nm.ascent()),
        f.nm.elidedText(person.displayName.value_or(person.email), Qt::ElideRight, g.textWidth));
    const int detailTop = g.top + f.nm.height() + kHostPeopleNameGap;
    const QString unix = unixLine(person);
    int x = g.textLeft;
    int room = g.textWidth;
    if (person.displayName) {
        const QString dot = QStringLiteral("·");
        const int fixed =
            f.mm.horizontalAdvance(unix) + f.bm.horizontalAdvance(dot) + 2 * kHostPeopleDetailGap;
        const QString email =
            f.bm.elidedText(person.email, Qt::ElideRight, std::max(0, room - fixed));
        const int base = detailTop + (f.detailLine - f.bm.height()) / 2 + f.bm.ascent();
        painter.setFont(f.body);
        painter.setPen(pal.textDim);
        painter.drawText(QPoint(x, base), email);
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
        stamp(painter, face(ops[i]), g.buttons[i]);

    // The lines under the row.
    int top = g.top;
    for (const QSize& s : sizes)
        top = std::max(top, g.top + s.height());
    top = std::max(
        {top, g.top + f.nm.height() + kHostPeopleNameGap + f.detailLine, g.top + f.bm.height()});
    const int rules = int(rulesOf(person).size());
    const QColor mark = pal.color(KitRule::markRole(Tone::waiting));
    for (int i = 0; i < rules; ++i) {
        const QTextLayout& layout = ruleLayout(row, i, rect.width());
        const int height = int(std::ceil(layout.boundingRect().height()));
        top += kHostPeopleDetailGap + kHostPeopleRulePadY;
        painter.fillRect(QRect(g.textLeft, top, kHostPeopleMarkWidth, height), mark);
        painter.setPen(pal.color(KitRule::textRole(Tone::waiting)));
        layout.draw(&painter, QPointF(g.textLeft + kHostPeopleMarkWidth + kHostPeopleMarkGap, top));
        top += height + kHostPeopleRulePadY;
    }
}

QString HostPeopleList::rowAccessibleName(int row) const {
    const AgentUserRow& person = m_rows[row];
    return person.displayName.value_or(person.email) + QStringLiteral(", ") +
           PeopleRights::statusLabel(person.status);
}

QString HostPeopleList::rowAccessibleDescription(int row) const {
    const AgentUserRow& person = m_rows[row];
    QStringList lines;
    if (person.displayName)
        lines << person.email;
    lines << unixLine(person);
    lines << rulesOf(person);
    return lines.join(QStringLiteral(". "));
}

}  // namespace varnu
