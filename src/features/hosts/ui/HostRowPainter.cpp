/*
 * Draws a host's sidebar row and answers for its tooltip and spoken text, all from a HostRowModel,
 * so the three agree on what the row says. Painting goes from back to front: the wash, the hover
 * tint, then the trailing mark, the dot and the text. The trailing mark comes before the text
 * because it decides how much width the text has left. Nothing is kept between calls, so in.host
 * must point to a host each time.
 */
#include "features/hosts/ui/HostRowPainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "design/Palette.h"
#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "features/hosts/HostFacts.h"

namespace varnu {

namespace {
constexpr qreal kHostRowPainterPadX = 12;
constexpr qreal kDotSide = 6;
constexpr qreal kPipSide = 5;
constexpr qreal kLineGap = 1;

// The visible row inside its list item. An item 240 wide and 44 high at the origin gives a row
// from x 8 to 232 and y 1.5 to 42.5, so 41 high and centred on y 22.
QRectF inner(const QRect& item) {
    return QRectF(item).adjusted(HostRowPainter::kOuterX, HostRowPainter::kOuterY,
                                 -HostRowPainter::kOuterX, -HostRowPainter::kOuterY);
}

QColor toneColour(HostsTone tone, const Palette& pal) {
    switch (tone) {
        case HostsTone::failed:
            return pal.danger;
        case HostsTone::waiting:
            return pal.warning;
        case HostsTone::done:
            return pal.success;
        case HostsTone::quiet:
            return pal.textDim;
    }
    return pal.textDim;
}

QFont countFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
}

// Where the waiting count sits; empty when the row shows none.
QRectF countRect(const QRectF& row, const HostRowModel& m) {
    if (m.trailing != HostRowModel::Trailing::waiting)
        return {};
    // As wide as the text but as high as the row. paint() and toolTipAt() both use this rectangle,
    // so the count's tooltip covers the strip it is drawn in, above and below the digits too.
    const qreal w = QFontMetricsF(countFont()).horizontalAdvance(m.waitingText);
    return QRectF(row.right() - kHostRowPainterPadX - w, row.top(), w, row.height());
}
}  // namespace

void HostRowPainter::paint(QPainter& p, const QRect& itemRect, const Input& in,
                           const Palette& pal) {
    const AgentHost& host = *in.host;
    const HostRowModel m = HostRowModel::of(host, in.latestAgentBuild);
    const QRectF row = inner(itemRect);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wash(row.topLeft(), row.bottomRight());
    wash.setStops(WorkspaceSignals::wash(m.signal, in.selected, pal));
    Shapes::fill(p, row, Radius::control, wash);
    if (in.hovering)
        Shapes::fill(p, row, Radius::control, pal.surfaceHover);

    // The right edge still free for text, moved left by whatever trails. With the row ending at x
    // 232 it starts at 220; a pip then takes 215 to 220 and leaves 215 less the gap.
    qreal right = row.right() - kHostRowPainterPadX;
    if (m.trailing == HostRowModel::Trailing::waiting) {
        const QRectF count = countRect(row, m);
        p.setFont(countFont());
        p.setPen(pal.warning);
        p.drawText(count, Qt::AlignVCenter | Qt::AlignRight, m.waitingText);
        right = count.left() - Spacing::xs;
    } else if (m.trailing == HostRowModel::Trailing::pip) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.warning);
        p.drawEllipse(
            QRectF(right - kPipSide, row.center().y() - kPipSide / 2, kPipSide, kPipSide));
        right -= kPipSide + Spacing::xs;
    }

    const qreal mid = row.center().y();
    p.setPen(Qt::NoPen);
    p.setBrush(HostFacts::statusColor(host, pal));
    p.drawEllipse(QRectF(row.left() + kHostRowPainterPadX, mid - kDotSide / 2, kDotSide, kDotSide));

    const qreal textLeft = row.left() + kHostRowPainterPadX + kDotSide + Spacing::m;
    // A narrow row can put the right edge left of the text's start; the width then stops at 0
    // instead of going negative.
    const qreal width = std::max<qreal>(0, right - textLeft);
    const QFont nameFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
    const QFont metaFont = VarnuFont::monospace(TypeScale::caption);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF metaMetrics(metaFont);
    // Name and meta line are centred as one block. With heights of 17 and 13 the block is 17 + 1 +
    // 13 = 31, so around y 22 it starts at 6.5; a name alone would start at 13.5.
    const qreal total = nameMetrics.height() + (m.meta ? kLineGap + metaMetrics.height() : 0);
    const qreal top = mid - total / 2;
    p.setFont(nameFont);
    p.setPen(pal.text);
    p.drawText(QRectF(textLeft, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(m.name, Qt::ElideRight, width));
    if (m.meta) {
        p.setFont(metaFont);
        p.setPen(toneColour(m.meta->tone, pal));
        p.drawText(
            QRectF(textLeft, top + nameMetrics.height() + kLineGap, width, metaMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            metaMetrics.elidedText(m.meta->text, Qt::ElideRight, width));
    }
    p.restore();
}

QString HostRowPainter::toolTipAt(const QRect& itemRect, const QPoint& pos, const Input& in) {
    const HostRowModel m = HostRowModel::of(*in.host, in.latestAgentBuild);
    // Without a count the rectangle is empty and contains no point, so the whole item answers with
    // the name.
    if (countRect(inner(itemRect), m).contains(pos))
        return m.waitingToolTip;
    return m.name;
}

QString HostRowPainter::accessibleText(const HostRowModel& row) {
    QStringList parts{row.name};
    if (row.meta)
        parts << row.meta->text;
    if (row.trailing == HostRowModel::Trailing::waiting)
        parts << row.waitingToolTip;
    return parts.join(QStringLiteral(", "));
}

}  // namespace varnu
