/*
 * Builds one button per option around a single selected value. The buttons keep only a pointer to
 * the segment and an index, and read title, badge and selected state from it whenever they measure
 * or paint. A click runs through choose() into setSelection(), which stores the value and
 * refreshes the buttons. Badge numbers are asked of the count callback at each read and not kept,
 * so changed data needs refreshCounts() to show reliably.
 */
#include "design/ui/VarnuSegment.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/Well.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kTrackPadding = 3;
constexpr qreal kLabelPadY = 5;
constexpr qreal kTitleSize = 12.5;

QFont segmentTitleFont() {
    return VarnuFont::font(VarnuFont::Face::Medium, kTitleSize);
}
QFont badgeFont() {
    return VarnuFont::monospace(TypeScale::caption);
}
}  // namespace

// One option: a plain button with no look of its own beyond the selected tile.
class SegmentOption : public QAbstractButton {
public:
    // The index must lie within m_options, which the segment fills before it creates the buttons;
    // at() has no fallback for one outside.
    SegmentOption(VarnuSegment* segment, int index)
        : QAbstractButton(segment), m_segment(segment), m_index(index) {
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the option but a click does not focus it, so the keyboard stays with the
        // widget that had it.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    bool isSelected() const {
        // An invalid selection means none; without the check, an option whose own value is invalid
        // would compare equal and look selected. Options that share a value are selected together.
        return m_segment->m_selection.isValid() &&
               m_segment->m_selection == m_segment->m_options.at(m_index).first;
    }

    QSize sizeHint() const override {
        const QFontMetricsF title(segmentTitleFont());
        qreal w = title.horizontalAdvance(m_segment->m_options.at(m_index).second);
        qreal h = title.height();
        const QString badge = m_segment->badgeText(m_index);
        if (!badge.isEmpty()) {
            const QFontMetricsF bm(badgeFont());
            w += Spacing::s + bm.horizontalAdvance(badge);
            h = std::max(h, bm.height());
        }
        // Both sums are rounded up after padding: a row 15.3 high becomes ceil(15.3 + 10) = 26.
        // The size is fixed, so paintEvent() can start at Spacing::l without centring.
        return QSize(int(std::ceil(w + 2 * Spacing::l)), int(std::ceil(h + 2 * kLabelPadY)));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        const bool selected = isSelected();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        if (selected) {
            Shapes::fill(p, r, Radius::control, pal.bgElev);
            Shapes::strokeInside(p, r, Radius::control, pal.border);
        }
        const QString title = m_segment->m_options.at(m_index).second;
        const QString badge = m_segment->badgeText(m_index);
        const QFontMetricsF tm(segmentTitleFont());
        const qreal titleW = tm.horizontalAdvance(title);
        qreal x = Spacing::l;
        p.setFont(segmentTitleFont());
        p.setPen(selected ? pal.text : pal.textMid);
        p.drawText(QRectF(x, 0, titleW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        if (!badge.isEmpty()) {
            x += titleW + Spacing::s;
            p.setFont(badgeFont());
            p.setPen(selected ? pal.textMid : pal.textFaint);
            p.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       badge);
        }
    }
    // The base class would toggle a checkable button here. The selected look comes from the
    // segment's m_selection alone, so there is no second state to keep in step.
    void nextCheckState() override {}

private:
    VarnuSegment* m_segment;
    int m_index;
};

VarnuSegment::VarnuSegment(QList<Option> options, QVariant selection, Count count, QWidget* parent)
    : QWidget(parent),
      m_options(std::move(options)),
      m_selection(std::move(selection)),
      m_count(std::move(count)) {
    setObjectName(QStringLiteral("varnuSegment"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kTrackPadding, kTrackPadding, kTrackPadding, kTrackPadding);
    row->setSpacing(Spacing::xxs);
    // Ties the segment's size to the layout's hint: when a badge goes from 9 to 10, the button's
    // updateGeometry() widens the whole track.
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (int i = 0; i < m_options.size(); ++i) {
        auto* button = new SegmentOption(this, i);
        button->setObjectName(QStringLiteral("segmentOption%1").arg(i));
        button->setAccessibleName(m_options.at(i).second);
        const QVariant value = m_options.at(i).first;
        connect(button, &QAbstractButton::clicked, this, [this, value] { choose(value); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons << button;
    }
    if (m_options.isEmpty()) {
        // An empty segment is just its padded track.
        setMinimumSize(2 * kTrackPadding, 2 * kTrackPadding);
    }
    followTheme(this, [this] {
        for (auto* b : m_buttons)
            b->update();
    });
}

QString VarnuSegment::badgeText(int index) const {
    // No callback, an index out of range and a callback answering nullopt all give an empty
    // string, which sizeHint() and paintEvent() take as no badge. A count of 0 gives "0" and is
    // shown.
    if (!m_count || index < 0 || index >= m_options.size())
        return {};
    const std::optional<qint64> n = m_count(m_options.at(index).first);
    return n ? QString::number(*n) : QString();
}

void VarnuSegment::setSelection(const QVariant& value) {
    // Compared before m_selection is overwritten. The buttons are refreshed even for an equal
    // value, geometry included, since that also re-reads their badges. The signal comes last, so a
    // slot sees the new selection().
    const bool changed = value != m_selection;
    m_selection = value;
    for (auto* b : m_buttons) {
        b->updateGeometry();
        b->update();
    }
    if (changed)
        Q_EMIT selectionChanged(value);
}

void VarnuSegment::refreshCounts() {
    for (auto* b : m_buttons) {
        b->updateGeometry();
        b->update();
    }
}

void VarnuSegment::choose(const QVariant& value) {
    // Selecting first means selection() already returns the clicked value when activated()
    // arrives. A click on the selected option emits activated() alone.
    setSelection(value);
    Q_EMIT activated(value);
}

void VarnuSegment::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    const QRectF r(rect());
    Well::paint(p, r, Radius::field, pal);
}

}  // namespace varnu
