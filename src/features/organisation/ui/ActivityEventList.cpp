#include "features/organisation/ui/ActivityEventList.h"

#include <QHash>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "features/hosts/HostsTime.h"
#include "features/organisation/ActivityPhrase.h"
#include "wire/JSONValue.h"

namespace varnu {

namespace {
constexpr int kHairline = 1;

QFont sentenceFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
}
QFont detailFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
}
QFont timeFont() {
    QFont f = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
    return f;
}

QString sentenceOf(const ActivityRow& row) {
    return row.actor + u' ' + row.verb;
}

// The height of text wrapped at `width`: one line when it fits, else the laid-out lines.
int wrappedHeight(const QString& text, const QFont& font, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width)
        return metrics.height();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

// The heights of texts in one font at one width, each distinct text measured once: a trail
// repeats its sentences (a few people doing a few things) and many of its details.
class WrappedHeights {
public:
    WrappedHeights(const QFont& font, int width) : m_font(font), m_metrics(font), m_width(width) {}
    int of(const QString& text) {
        const auto known = m_heights.constFind(text);
        if (known != m_heights.cend())
            return *known;
        const int height = wrappedHeight(text, m_font, m_metrics, m_width);
        m_heights.insert(text, height);
        return height;
    }

private:
    QFont m_font;
    QFontMetrics m_metrics;
    int m_width;
    QHash<QString, int> m_heights;
};

// Draws wrapped text with colour runs at `origin`.
void drawWrapped(QPainter& painter, const QString& text, const QFont& font, int width,
                 const QPointF& origin, const QList<QTextLayout::FormatRange>& formats) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    layout.draw(&painter, origin);
}

QTextLayout::FormatRange colour(int start, int length, const QColor& c) {
    QTextLayout::FormatRange r;
    r.start = start;
    r.length = length;
    r.format.setForeground(c);
    return r;
}
}  // namespace

QString ActivityRow::rawOf(const AuditEvent& event) {
    QStringList lines{event.action};
    if (event.resourceType && event.resourceId)
        lines << *event.resourceType + u' ' + *event.resourceId;
    if (event.ipAddress)
        lines << *event.ipAddress;
    if (event.metadata) {
        const QString text = event.metadata->displayText();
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

ActivityEventList::ActivityEventList(QWidget* parent) : QWidget(parent) {
    installActivityEventListAccessible();
    setObjectName(QStringLiteral("activityEventList"));
    setAccessibleName(QStringLiteral("Recent activity"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_now = QDateTime::currentDateTimeUtc();
}

void ActivityEventList::setRows(std::vector<ActivityRow> rows) {
    m_rows = std::move(rows);
    m_laidOutFor = -1;
    updateGeometry();
    update();
    Q_EMIT rowsChanged();
}

void ActivityEventList::setNow(const QDateTime& now) {
    m_now = now;
    update();
}

int ActivityEventList::timeWidth() const {
    const QFontMetrics metrics(timeFont());
    return metrics.horizontalAdvance(QStringLiteral("00 min ago"));
}

void ActivityEventList::layOut(int width) const {
    if (m_laidOutFor == width && m_tops.size() == m_rows.size() + 1)
        return;
    m_laidOutFor = width;
    m_tops.assign(m_rows.size() + 1, 0);
    const int textWidth = std::max(1, width - Spacing::l - timeWidth());
    WrappedHeights sentences(sentenceFont(), textWidth);
    WrappedHeights details(detailFont(), textWidth);
    int y = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_tops[i] = y;
        const ActivityRow& row = m_rows[i];
        int h = Spacing::s + sentences.of(sentenceOf(row));
        if (row.detail)
            h += Spacing::xxs + details.of(*row.detail);
        h += Spacing::s;
        y += h + (i + 1 < m_rows.size() ? kHairline : 0);
    }
    m_tops[m_rows.size()] = y;
}

int ActivityEventList::heightForWidth(int width) const {
    layOut(width);
    return m_tops.back();
}

QSize ActivityEventList::sizeHint() const {
    const int w = width() > 0 ? width() : 480;
    return {w, heightForWidth(w)};
}

QSize ActivityEventList::minimumSizeHint() const {
    return {Spacing::l + timeWidth() + 80, 0};
}

void ActivityEventList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut(width());
}

int ActivityEventList::rowAt(const QPoint& point) const {
    layOut(width());
    if (m_rows.empty() || point.y() < 0 || point.y() >= m_tops.back())
        return -1;
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, point.y());
    return int(it - m_tops.begin()) - 1;
}

QRect ActivityEventList::rowRect(int index) const {
    layOut(width());
    if (index < 0 || index >= int(m_rows.size()))
        return {};
    const int bottom =
        m_tops[std::size_t(index) + 1] - (index + 1 < int(m_rows.size()) ? kHairline : 0);
    return QRect(0, m_tops[std::size_t(index)], width(), bottom - m_tops[std::size_t(index)]);
}

bool ActivityEventList::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = rowAt(help->pos());
        if (index < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const ActivityRow& row = m_rows[std::size_t(index)];
        const bool onTime = row.occurredAt && help->pos().x() >= width() - timeWidth();
        QToolTip::showText(help->globalPos(),
                           onTime ? HostsTime::absolute(*row.occurredAt) : row.raw, this,
                           rowRect(index));
        return true;
    }
    return QWidget::event(event);
}

void ActivityEventList::paintEvent(QPaintEvent* event) {
    layOut(width());
    if (m_rows.empty())
        return;
    const Palette& p = Theme::current().palette();
    QPainter painter(this);
    const QRect exposed = event->rect();
    const QFont sentence = sentenceFont();
    const QFont detail = detailFont();
    const QFont time = timeFont();
    const QFontMetrics sm(sentence);
    const QFontMetrics dm(detail);
    const QFontMetrics tm(time);
    const int tw = timeWidth();
    const int textWidth = std::max(1, width() - Spacing::l - tw);
    int first = rowAt(QPoint(0, std::max(0, exposed.top())));
    if (first < 0)
        first = 0;
    for (int i = first; i < int(m_rows.size()); ++i) {
        const int top = m_tops[std::size_t(i)];
        if (top > exposed.bottom())
            break;
        const ActivityRow& row = m_rows[std::size_t(i)];
        int y = top + Spacing::s;
        const QString text = sentenceOf(row);
        if (sm.horizontalAdvance(text) <= textWidth) {
            painter.setFont(sentence);
            painter.setPen(p.text);
            painter.drawText(QPoint(0, y + sm.ascent()), row.actor);
            painter.setPen(p.textMid);
            painter.drawText(QPoint(sm.horizontalAdvance(row.actor + u' '), y + sm.ascent()),
                             row.verb);
            y += sm.height();
        } else {
            const int split = int(row.actor.size()) + 1;
            drawWrapped(painter, text, sentence, textWidth, QPointF(0, y),
                        {colour(0, split, p.text), colour(split, int(row.verb.size()), p.textMid)});
            y += wrappedHeight(text, sentence, sm, textWidth);
        }
        if (row.detail) {
            y += Spacing::xxs;
            if (dm.horizontalAdvance(*row.detail) <= textWidth) {
                painter.setFont(detail);
                painter.setPen(p.textDim);
                painter.drawText(QPoint(0, y + dm.ascent()), *row.detail);
            } else {
                drawWrapped(painter, *row.detail, detail, textWidth, QPointF(0, y),
                            {colour(0, int(row.detail->size()), p.textDim)});
            }
        }
        if (row.occurredAt) {
            painter.setFont(time);
            painter.setPen(p.textDim);
            const QString when = HostsTime::relative(*row.occurredAt, m_now);
            painter.drawText(QRect(width() - tw, top + Spacing::s, tw, tm.height()),
                             Qt::AlignRight | Qt::AlignVCenter,
                             tm.elidedText(when, Qt::ElideRight, tw));
        }
        if (i + 1 < int(m_rows.size())) {
            const int lineY = m_tops[std::size_t(i) + 1] - kHairline;
            painter.fillRect(QRect(0, lineY, width(), kHairline), p.bgLine);
        }
    }
}

}  // namespace varnu
