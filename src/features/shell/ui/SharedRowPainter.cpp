/*
 * Draws one shared-conversation row in a single stateless pass: background, agent mark, two lines
 * of elided text, then the controls at the right edge. The caller supplies the row and button
 * rectangles, all in the painter's coordinates, and the text is cut to end before the leftmost
 * button shown. Painter state is saved on entry and restored at the end, so the font, pen and
 * render hint set here don't reach the next row.
 */
#include "features/shell/ui/SharedRowPainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "design/Marks.h"
#include "design/Palette.h"
#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/WorkspaceSignal.h"
#include "platform/ui/Symbols.h"
#include "state/NavigationData.h"

namespace varnu::SharedRowPainter {

namespace {
constexpr qreal kMarkX = 6;
constexpr qreal kMarkSide = 15;
// Leaves 8 between mark and text: the mark spans 6 to 21 from the row's left edge, and the text
// starts at 29.
constexpr int kTextIndent = 29;
constexpr int kLineGap = 1;
constexpr int kSymbolInset = 5;
}  // namespace

void paint(QPainter& p, const QRect& r, const SharedConversation& s, bool selected, bool hovered,
           const QRect& accept, const QRect& leave, const Palette& palette) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(r), Radius::control, Radius::control);
    // Goes down before the wash, which is painted over it along the same path.
    if (hovered)
        p.fillPath(path, palette.surfaceHover);
    // Pending outranks blocked here, yet a row that is both still gets the warning colour on its
    // second line.
    const WorkspaceSignal signal = s.pending   ? WorkspaceSignal::Attention
                                   : s.blocked ? WorkspaceSignal::Still
                                               : WorkspaceSignal::Live;
    QLinearGradient wash(r.topLeft(), r.bottomRight());
    wash.setStops(WorkspaceSignals::wash(signal, selected, palette));
    p.fillPath(path, wash);

    AgentMarks::paint(
        p, QRectF(r.left() + kMarkX, r.center().y() - kMarkSide / 2, kMarkSide, kMarkSide),
        s.cliAgent, Theme::current().isDark(), palette);
    // Accept is taken to lie left of leave; its rectangle is read only for a pending row.
    const int right = (s.pending ? accept.left() : leave.left()) - Spacing::s;
    const int left = r.left() + kTextIndent;
    const QFont title = VarnuFont::font(
        s.pending ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular, TypeScale::body);
    const QFont line = VarnuFont::monospace(TypeScale::caption);
    const QFontMetricsF tm(title);
    const QFontMetricsF lm(line);
    const qreal block = tm.height() + kLineGap + lm.height();
    // Centres both lines as one block: with heights 16 and 13 and a centre of 20, the block is 30,
    // the title starts at 5 and the second line at 22.
    const qreal top = r.center().y() - block / 2;
    p.setFont(title);
    p.setPen(palette.text);
    p.drawText(QRectF(left, top, right - left, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(s.title, Qt::ElideRight, right - left));
    p.setFont(line);
    p.setPen(s.blocked ? palette.warning : palette.textDim);
    p.drawText(QRectF(left, top + tm.height() + kLineGap, right - left, lm.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               lm.elidedText(s.line.isEmpty() ? s.sharedBy : s.line, Qt::ElideRight, right - left));
    if (s.pending) {
        // Follows hover over the whole row, not over the button alone.
        if (hovered)
            Shapes::fillRounded(p, QRectF(accept), Radius::control, palette.surfaceHover);
        p.setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption));
        p.setPen(s.busy ? palette.textFaint : palette.text);
        p.drawText(accept, Qt::AlignCenter,
                   s.busy ? QStringLiteral("…") : QStringLiteral("Accept"));
    }
    // Drawn in every state; busy keeps it faint even under hover.
    Symbols::paint(p,
                   QRectF(leave.adjusted(kSymbolInset, kSymbolInset, -kSymbolInset, -kSymbolInset)),
                   QStringLiteral("xmark"),
                   s.busy ? palette.textFaint : (hovered ? palette.textDim : palette.textFaint));
    p.restore();
}

}  // namespace varnu::SharedRowPainter
