/*
 * Turns audit events into display rows and paints them as a list, with text that wraps beside a
 * time column of fixed width. An event is put into words once, when its row is made. Replacing the
 * rows also replaces the cached text widths, which are then filled in as they are asked for.
 * Measuring and painting both go through wrapped(), which decides between one line and a laid-out
 * text, so a row's height and what is drawn in it agree. Row indices are used unchecked, so they
 * must lie within the rows last set.
 */
#include "features/organisation/ui/ActivityEventList.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "features/hosts/HostsTime.h"
#include "features/organisation/ActivityPhrase.h"
#include "wire/JSONValue.h"

namespace varnu {

namespace {
constexpr int kActivityEventListPadY = Spacing::s;
constexpr int kActivityEventListLineGap = Spacing::xxs;
constexpr int kActivityEventListColumnGap = Spacing::l;
constexpr qreal kActivitySentencePoints = TypeScale::footnote;
constexpr qreal kActivityDetailPoints = TypeScale::caption;
constexpr qreal kActivityTimePoints = TypeScale::caption;

// The trail's fonts and their metrics, made once: every row asks for them.
struct ActivityFonts {
    QFont sentence = VarnuFont::font(VarnuFont::Face::Regular, kActivitySentencePoints);
    QFont detail = VarnuFont::font(VarnuFont::Face::Regular, kActivityDetailPoints);
    QFont time = VarnuFont::font(VarnuFont::Face::Regular, kActivityTimePoints);
    // Members are initialised in the order they are declared, so the fonts must stay above their
    // metrics and the metrics above timeWidth.
    QFontMetrics sm{sentence};
    QFontMetrics dm{detail};
    QFontMetrics tm{time};
    // This sample sets the width of the time column; a longer time is elided when painted.
    int timeWidth = tm.horizontalAdvance(QStringLiteral("00 min ago"));

    static const ActivityFonts& get() {
        static const ActivityFonts fonts;
        return fonts;
    }
};

// The one space between the two belongs to the actor's run: wrapped() and paintRow() both place
// the verb right after it.
QString sentenceOf(const ActivityRow& row) {
    return row.actor + u' ' + row.verb;
}

QTextLayout::FormatRange colour(int start, int length, const QColor& c) {
    QTextLayout::FormatRange r;
    r.start = start;
    r.length = length;
    r.format.setForeground(c);
    return r;
}

// Wraps `layout` at `width`, one line under the other from the top.
void wrapAt(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text the line takes, so it is set before the height is read
        // and before the next line is created.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

int heightOf(const QTextLayout& layout) {
    qreal height = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        height += layout.lineAt(i).height();
    // Rounded up so that fractional line heights don't cut the last line: two lines of 15.6 make
    // 31.2, which becomes 32.
    return int(std::ceil(height));
}
}  // namespace

QString ActivityRow::rawOf(const AuditEvent& event) {
    QStringList lines{event.action};
    // A resource is named only when both its type and its id are there; one without the other is
    // left out.
    if (event.resourceType && event.resourceId)
        lines << *event.resourceType + u' ' + *event.resourceId;
    if (event.ipAddress)
        lines << *event.ipAddress;
    if (event.metadata) {
        const QString text = event.metadata->displayText();
        // Metadata can be present and still have no text, which would end the tooltip with a blank
        // line.
        if (!text.isEmpty())
            lines << text;
    }
    return lines.join(u'\n');
}

ActivityRow ActivityRow::of(const AuditEvent& event, const QString& actorName) {
    return {event.id,
            actorName,
            ActivityPhrase::verb(event.action),
            ActivityPhrase::detail(event),
            event.occurredAt,
            rawOf(event)};
}

ActivityEventList::ActivityEventList(QWidget* parent) : PaintedList(parent) {
    setObjectName(QStringLiteral("activityEventList"));
    setAccessibleName(QStringLiteral("Recent activity"));
    m_now = QDateTime::currentDateTimeUtc();
}

void ActivityEventList::setRows(std::vector<ActivityRow> rows) {
    m_rows = std::move(rows);
    // One pair per row, because advance() indexes this without a check; -1 marks a width not
    // measured yet.
    m_advances.assign(m_rows.size(), {-1, -1});
    resetRows();
}

// Fills the cache from a const method, which is why m_advances is mutable. A missing detail
// measures as an empty text, so wrapped() finds that it fits.
int ActivityEventList::advance(int row, int slot) const {
    int& width = m_advances[std::size_t(row)][std::size_t(slot)];
    if (width < 0) {
        const ActivityFonts& f = ActivityFonts::get();
        const ActivityRow& r = m_rows[std::size_t(row)];
        width = slot == 0 ? f.sm.horizontalAdvance(sentenceOf(r))
                          : f.dm.horizontalAdvance(r.detail.value_or(QString()));
    }
    return width;
}

void ActivityEventList::setNow(const QDateTime& now) {
    m_now = now;
    // A repaint is enough: the time column has a fixed width, so a new time never changes a row's
    // height.
    update();
}

int ActivityEventList::timeWidth() const {
    return ActivityFonts::get().timeWidth;
}

int ActivityEventList::textWidth(int width) const {
    // With a gap of 16 and a time column of 60, a row 300 wide leaves 224 for text. The floor of 1
    // keeps the width positive in a very narrow list.
    return std::max(1, width - kActivityEventListColumnGap - timeWidth());
}

QSize ActivityEventList::minimumSizeHint() const {
    return {kActivityEventListColumnGap + timeWidth() + 80, 0};
}

const QTextLayout* ActivityEventList::wrapped(int row, int slot, int width) const {
    const ActivityFonts& f = ActivityFonts::get();
    const ActivityRow& r = m_rows[std::size_t(row)];
    const int tw = textWidth(width);
    if (advance(row, slot) <= tw)
        return nullptr;
    // The callback holds references to this call's locals, so it is good only while the call runs.
    // Its colours become part of the layout, while texts on one line take theirs from the
    // painter's pen.
    return &layoutOf(row, slot, width, [&](QTextLayout& layout) {
        const Palette& p = currentPalette();
        const QString text = slot == 0 ? sentenceOf(r) : r.detail.value_or(QString());
        layout.setText(text);
        layout.setFont(slot == 0 ? f.sentence : f.detail);
        // For the actor "Ana" and the verb "joined" the split is 4: the first colour covers "Ana "
        // and the second the six characters after it.
        const int split = int(r.actor.size()) + 1;
        layout.setFormats(
            slot == 0
                ? QList<QTextLayout::FormatRange>{colour(0, split, p.text),
                                                  colour(split, int(r.verb.size()), p.textMid)}
                : QList<QTextLayout::FormatRange>{colour(0, int(text.size()), p.textDim)});
        wrapAt(layout, tw);
    });
}

// The same sum as rowHeight() with each text taken as one line, so it needs no text measured. A
// change to the paddings or gaps of one belongs in the other too.
int ActivityEventList::estimatedRowHeight(int row, int) const {
    const ActivityFonts& f = ActivityFonts::get();
    int h = kActivityEventListPadY + f.sm.height() + kActivityEventListPadY;
    if (m_rows[std::size_t(row)].detail)
        h += kActivityEventListLineGap + f.dm.height();
    return h;
}

// Adds up the same steps by which paintRow() moves down the row; if the two part, texts overlap or
// leave gaps.
int ActivityEventList::rowHeight(int row, int width) const {
    const ActivityFonts& f = ActivityFonts::get();
    const QTextLayout* sentence = wrapped(row, 0, width);
    int h = kActivityEventListPadY + (sentence ? heightOf(*sentence) : f.sm.height());
    if (m_rows[std::size_t(row)].detail) {
        const QTextLayout* detail = wrapped(row, 1, width);
        h += kActivityEventListLineGap + (detail ? heightOf(*detail) : f.dm.height());
    }
    return h + kActivityEventListPadY;
}

void ActivityEventList::paintRow(QPainter& painter, int index, const QRect& rect,
                                 const PaintedRowState&) const {
    const Palette& p = currentPalette();
    const ActivityFonts& f = ActivityFonts::get();
    const ActivityRow& row = m_rows[std::size_t(index)];
    const int width = rect.width();
    int y = rect.top() + kActivityEventListPadY;
    if (const QTextLayout* sentence = wrapped(index, 0, width)) {
        sentence->draw(&painter, QPointF(rect.left(), y));
        y += heightOf(*sentence);
    } else {
        painter.setFont(f.sentence);
        painter.setPen(p.text);
        // Drawing text at a point places its baseline there, hence the ascent; a layout is drawn
        // from its top left corner instead.
        painter.drawText(QPoint(rect.left(), y + f.sm.ascent()), row.actor);
        painter.setPen(p.textMid);
        painter.drawText(
            QPoint(rect.left() + f.sm.horizontalAdvance(row.actor + u' '), y + f.sm.ascent()),
            row.verb);
        y += f.sm.height();
    }
    if (row.detail) {
        y += kActivityEventListLineGap;
        if (const QTextLayout* detail = wrapped(index, 1, width)) {
            detail->draw(&painter, QPointF(rect.left(), y));
        } else {
            painter.setFont(f.detail);
            painter.setPen(p.textDim);
            painter.drawText(QPoint(rect.left(), y + f.dm.ascent()), *row.detail);
        }
    }
    if (row.occurredAt) {
        // QRect::right() is the last pixel inside, so one is added to reach the edge. For a row
        // from 0, 300 wide, with a column of 60, the time starts at 299 + 1 - 60 = 240.
        const int tw = timeWidth();
        painter.setFont(f.time);
        painter.setPen(p.textDim);
        const QString when = HostsTime::relative(*row.occurredAt, m_now);
        painter.drawText(
            QRect(rect.right() + 1 - tw, rect.top() + kActivityEventListPadY, tw, f.tm.height()),
            Qt::AlignRight | Qt::AlignVCenter, f.tm.elidedText(when, Qt::ElideRight, tw));
    }
}

QString ActivityEventList::rowToolTip(int index, const QPoint& pos) const {
    const ActivityRow& row = m_rows[std::size_t(index)];
    // Covers the same pixels as the painted time: in that row of 300, x must be above 299 - 60 =
    // 239. Without a time, the column shows the raw text like the rest of the row.
    const bool onTime = row.occurredAt && pos.x() > rowRect(index).right() - timeWidth();
    return onTime ? HostsTime::absolute(*row.occurredAt) : row.raw;
}

QString ActivityEventList::rowAccessibleName(int index) const {
    return sentenceOf(m_rows[std::size_t(index)]);
}

QString ActivityEventList::rowAccessibleDescription(int index) const {
    return m_rows[std::size_t(index)].detail.value_or(QString());
}

QString ActivityEventList::rowAccessibleValue(int index) const {
    const ActivityRow& row = m_rows[std::size_t(index)];
    // Uses the same m_now as painting, so the time read out is the one on screen.
    return row.occurredAt ? HostsTime::relative(*row.occurredAt, m_now) : QString();
}

}  // namespace varnu
