// Drawing a built block picture and finding what lies under a point of it.
#include "features/conversation/ui/BlockPicture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "design/Shapes.h"
#include "features/conversation/ConversationPresentation.h"
#include "platform/ui/Symbols.h"

namespace varnu {

// Gives the thumb in the strip's unscrolled coordinates, so paint() can draw it outside the
// sideways shift. Content that fits yields an empty rect, which paint() skips.
QRectF BlockPicture::Strip::bar(qreal offset) const {
    const qreal max = maxOffset();
    if (max <= 0)
        return {};
    // The thumb takes the same share of the view as the view takes of the content, but at least
    // 24. A 400 wide view of 1000 gives 160; at offset 300 of 600 it sits halfway along the
    // remaining 240, so 120 from the left.
    const qreal thumbWidth = std::max<qreal>(24, view.width() * view.width() / content);
    const qreal left =
        view.left() + (view.width() - thumbWidth) * std::clamp(offset / max, 0.0, 1.0);
    return QRectF(left, view.bottom() - kStripBar - 3, thumbWidth, kStripBar);
}

// Offsets are kept outside the picture, so they may be absent, too short, or too large for this
// layout. Reading them through here keeps painting, the bar and link lookup in agreement: a stored
// 600 reads as 200 once the strip can only move 200.
qreal BlockPicture::offset(const Offsets* offsets, size_t strip) const {
    if (!offsets || strip >= offsets->size() || strip >= strips.size())
        return 0;
    return std::clamp((*offsets)[strip], qreal(0), strips[strip].maxOffset());
}

// The order is the stacking order: boxes, text, strip bars, icons, then dots, each over what came
// before.
void BlockPicture::paint(QPainter& painter, double phase, const Offsets* offsets,
                         const Selected* selected) const {
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Draws with the strip's clip and sideways offset, when it is in one.
    const auto inStrip = [&](int strip, const auto& draw) {
        if (strip < 0) {
            draw();
            return;
        }
        painter.save();
        // The clip is set before the translate, so the view stays fixed while its content slides
        // under it. The other way round, the window would move along with the content.
        painter.setClipRect(strips[size_t(strip)].view, Qt::IntersectClip);
        painter.translate(-offset(offsets, size_t(strip)), 0);
        draw();
        painter.restore();
    };
    for (const Box& b : boxes) {
        // In effect this skips a box without width; one with a width but no height still goes on
        // to be drawn.
        if (b.rect.isEmpty() && b.rect.width() <= 0)
            continue;
        const auto shape = [&] {
            if (b.radius > 0)
                painter.drawRoundedRect(b.rect, b.radius, b.radius);
            else
                painter.drawRect(b.rect);
        };
        // A tall box's border, or a translucent fill, is drawn in bands so its blend stays on
        // this thread (see Shapes::inBands); an opaque fill is drawn whole, which is faster.
        const QRectF ink = b.rect.adjusted(-1, -1, 1, 1);
        const bool bandFill = b.fill && b.fill->alpha() != 255;
        inStrip(b.strip, [&] {
            painter.setPen(Qt::NoPen);
            if (b.fill) {
                painter.setBrush(*b.fill);
                if (bandFill)
                    Shapes::inBands(painter, ink, Shapes::kBandRows, shape);
                else
                    shape();
            }
            if (b.stroke) {
                painter.setPen(QPen(*b.stroke, 1));
                painter.setBrush(Qt::NoBrush);
                Shapes::inBands(painter, ink, Shapes::kBandRows, shape);
            }
        });
    }
    // Texts are walked by index because the selection names its text by position in this vector.
    for (size_t k = 0; k < texts.size(); ++k) {
        const Text& t = texts[k];
        QList<QTextLayout::FormatRange> wash;
        if (selected && selected->text == k && selected->end > selected->start) {
            QTextCharFormat f;
            f.setBackground(selected->color);
            // A format range takes a start and a length, so a selection from 3 to 8 becomes (3,
            // 5). An empty or reversed selection adds no wash.
            wash.append({selected->start, selected->end - selected->start, f});
        }
        const auto draw = [&] { t.layout->draw(&painter, t.at, wash); };
        if (t.clip) {
            // The text's own clip is applied outside inStrip, so it does not scroll, and the
            // strip's clip then narrows it further.
            painter.save();
            painter.setClipRect(*t.clip, Qt::IntersectClip);
            inStrip(t.strip, draw);
            painter.restore();
        } else {
            inStrip(t.strip, draw);
        }
    }
    painter.setPen(Qt::NoPen);
    // Bars come after the text and outside inStrip, so they lie over the content and keep to the
    // foot of the view.
    for (size_t k = 0; k < strips.size(); ++k) {
        const QRectF bar = strips[k].bar(offset(offsets, k));
        if (bar.isEmpty())
            continue;
        painter.setBrush(strips[k].thumb);
        painter.drawRoundedRect(bar, kStripBar / 2, kStripBar / 2);
    }
    for (const Icon& i : icons) {
        if (i.rotation == 0) {
            Symbols::paint(painter, i.box, i.symbol, i.color);
            continue;
        }
        painter.save();
        // The origin moves to the icon's centre and the box is shifted to surround it, so the
        // rotation turns the symbol in place instead of swinging it around the block's corner.
        painter.translate(i.box.center());
        painter.rotate(i.rotation);
        Symbols::paint(painter, i.box.translated(-i.box.center()), i.symbol, i.color);
        painter.restore();
    }
    painter.setPen(Qt::NoPen);
    for (const Dots& d : dots) {
        const qreal size = d.compact ? 3 : 4;
        for (int i = 0; i < 3; ++i) {
            QColor c = d.color;
            // Replaces the colour's own alpha, so the phase and the dot's index alone decide how
            // strong each dot is.
            c.setAlphaF(float(ConversationLook::dotOpacity(phase, i)));
            painter.setBrush(c);
            // Centres are size + 3 apart: from x = 10, full dots sit at 10, 17 and 24, compact
            // ones at 10, 16 and 22. The ellipse takes radii, hence the halves.
            painter.drawEllipse(QPointF(d.at.x() + i * (size + 3), d.at.y()), size / 2, size / 2);
        }
    }
}

std::optional<QUrl> BlockPicture::linkAt(QPointF point, const Offsets* offsets) const {
    for (const Text& t : texts) {
        if (t.links.empty())
            continue;
        // Text scrolled out of its strip's view still has a layout there, so without this check a
        // click beside the strip could open a hidden link.
        if (t.strip >= 0 && !strips[size_t(t.strip)].view.contains(point))
            continue;
        // Undoes the shift made by paint(): it moves content left by the offset, so the point
        // moves right by it. With offset 120, a click at x = 50 is looked up at 170.
        const qreal sideways = t.strip >= 0 ? offset(offsets, size_t(t.strip)) : 0;
        const QPointF local = point + QPointF(sideways, 0) - t.at;
        for (int l = 0; l < t.layout->lineCount(); ++l) {
            const QTextLine line = t.layout->lineAt(l);
            if (!line.rect().contains(local))
                continue;
            // CursorOnCharacter gives the character under the point, not the nearest gap, which
            // suits the half-open test below: a link at 5 of length 3 answers for 5, 6 and 7.
            const int cursor = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
            for (const auto& [range, url] : t.links) {
                if (cursor >= range.first && cursor < range.first + range.second)
                    return url;
            }
        }
    }
    return std::nullopt;
}

// Strips whose content fits are passed over, so the caller gets an index only where sideways
// scrolling can have an effect.
std::optional<size_t> BlockPicture::stripAt(QPointF point) const {
    for (size_t k = 0; k < strips.size(); ++k) {
        if (strips[k].maxOffset() > 0 && strips[k].view.contains(point))
            return k;
    }
    return std::nullopt;
}

// Hits are compared without any strip offset, and where two overlap the earlier in the list wins.
std::optional<QString> BlockPicture::actionAt(QPointF point) const {
    for (const Hit& h : hits) {
        if (h.rect.contains(point))
            return h.action;
    }
    return std::nullopt;
}

}  // namespace varnu
