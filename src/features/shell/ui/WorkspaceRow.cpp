/*
 * Paints one workspace row directly with a QPainter and answers which tooltip belongs to a point
 * in it, without keeping any state between calls. Painting and hit testing take their boxes from
 * the same helpers, flagRects() for the flags and actionsRect() for the button, so what is drawn
 * and what reacts stay in the same place. That holds only if the caller passes the same rectangle
 * and equivalent input to both. The input's workspace pointer is dereferenced unchecked and must
 * be set.
 */
#include "features/shell/ui/WorkspaceRow.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "design/Marks.h"
#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "features/shell/WorkspaceRowModel.h"
#include "platform/ui/Symbols.h"

namespace varnu {
namespace {

constexpr qreal kLeading = 6;
constexpr qreal kTrailing = 4;
constexpr qreal kLogo = 15;
constexpr qreal kLockPoints = 9;

// The visible row inside its list cell: a cell of 200 x 44 at the origin gives 188 x 41 at (6,
// 1.5).
QRectF inner(const QRect& rect) {
    return QRectF(rect).adjusted(WorkspaceRow::kOuterX, WorkspaceRow::kOuterY,
                                 -WorkspaceRow::kOuterX, -WorkspaceRow::kOuterY);
}

// A flag that isn't shown keeps a null rectangle. paint() tests for that, and a null rectangle
// contains no point, so toolTipAt() needs no extra check.
struct Flags {
    QRectF watchers, bell, lock;
};

// Where the flags go, right to left on the name line; the lock leads the subtitle.
Flags flagRects(const QRectF& row, const WorkspaceRow::Input& in) {
    Flags f;
    // The room of the actions button is reserved even while it is hidden, so flags and text don't
    // shift on hover.
    const qreal right = row.right() - kTrailing - WorkspaceRow::kActionsSide - Spacing::m;
    // The name line is centred 8 px above the row's middle and the lock 8 px below it. In a 44 px
    // cell at the origin that is y 14 and y 30.
    const qreal nameMid = row.top() + row.height() / 2 - 8;
    const qreal side = Symbols::boxSide(TypeScale::tiny);
    qreal x = right;
    // The bell takes the rightmost place and pushes the watchers left; without it they move into
    // its place.
    if (in.notificationsOn) {
        f.bell = QRectF(x - side, nameMid - side / 2, side, side);
        x -= side + 4;
    }
    if (in.workspace->transcriptWatchers >= 1) {
        const QString n = QString::number(in.workspace->transcriptWatchers);
        // Symbol, 2 px gap and the digits form one box, so the tooltip covers the number too. The
        // font must be the one paint() uses for the count.
        const qreal w = side + 2 +
                        QFontMetricsF(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption))
                            .horizontalAdvance(n);
        f.watchers = QRectF(x - w, nameMid - side / 2, w, side);
    }
    if (in.workspace->e2eEnabled) {
        const qreal lock = Symbols::boxSide(kLockPoints);
        // Starts at the same x as the name above it.
        f.lock = QRectF(row.left() + kLeading + kLogo + Spacing::m,
                        row.top() + row.height() / 2 + 8 - lock / 2, lock, lock);
    }
    return f;
}

}  // namespace

void WorkspaceRow::paintWash(QPainter& p, const QRectF& rect, WorkspaceSignal signal, bool selected,
                             const Palette& palette, qreal radius) {
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setStops(WorkspaceSignals::wash(signal, selected, palette));
    Shapes::fill(p, rect, radius, g);
}

void WorkspaceRow::paintAgentMark(QPainter& p, const QRectF& box, const QString& cliAgent,
                                  const Palette& palette) {
    AgentMarks::paint(p, box, cliAgent, Theme::current().isDark(), palette);
}

// Takes the outer cell and not the inner row. For a 200 x 44 cell at the origin the left edge is
// 194 - 4 - 20 = 170 and the top 22 - 10 = 12.
QRect WorkspaceRow::actionsRect(const QRect& rect) {
    const QRectF row = inner(rect);
    return QRectF(row.right() - kTrailing - kActionsSide, row.center().y() - kActionsSide / 2.0,
                  kActionsSide, kActionsSide)
        .toRect();
}

void WorkspaceRow::paint(QPainter& p, const QRect& rect, const Input& in, const Palette& palette,
                         const QDateTime& now) {
    const Workspace& w = *in.workspace;
    const WorkspaceSignal signal = WorkspaceRowModel::signal(w, now);
    const QRectF row = inner(rect);
    // Paired with the restore at the end, so fonts, pens and hints don't carry over to the next
    // row.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Painted first, so that the signal's wash lies over the hover colour and the text over both.
    if (in.hovering)
        Shapes::fillRounded(p, row, Radius::control, palette.surfaceHover);
    paintWash(p, row, signal, in.selected, palette, Radius::control);

    const qreal mid = row.center().y();
    paintAgentMark(p, QRectF(row.left() + kLeading, mid - kLogo / 2, kLogo, kLogo), w.cliAgent,
                   palette);

    const Flags flags = flagRects(row, in);
    const qreal textLeft = row.left() + kLeading + kLogo + Spacing::m;
    qreal nameRight = row.right() - kTrailing - kActionsSide - Spacing::m;
    // The name ends 4 px before the leftmost flag. The watchers sit left of the bell, so they have
    // to be tested first.
    if (!flags.watchers.isNull())
        nameRight = flags.watchers.left() - 4;
    else if (!flags.bell.isNull())
        nameRight = flags.bell.left() - 4;

    const QFont nameFont = VarnuFont::font(
        WorkspaceRowModel::nameWeight(signal) == WorkspaceRowModel::NameWeight::semibold
            ? VarnuFont::Face::SemiBold
            : VarnuFont::Face::Regular,
        TypeScale::body);
    p.setFont(nameFont);
    p.setPen(WorkspaceRowModel::nameTone(signal) == WorkspaceRowModel::NameTone::dim
                 ? palette.textDim
                 : palette.text);
    // A very narrow row gives a width of 0 instead of a negative one. The name is aligned to the
    // bottom of a box ending at the middle and the subtitle to the top of one starting 1 px below,
    // which keeps the lines together whatever the font's height.
    const QRectF nameRect(textLeft, mid - 17, std::max<qreal>(0, nameRight - textLeft), 17);
    p.drawText(
        nameRect, Qt::AlignLeft | Qt::AlignBottom,
        QFontMetricsF(nameFont).elidedText(w.displayName(), Qt::ElideRight, nameRect.width()));

    if (!flags.watchers.isNull()) {
        const qreal side = Symbols::boxSide(TypeScale::tiny);
        Symbols::paint(p, QRectF(flags.watchers.topLeft(), QSizeF(side, side)),
                       QStringLiteral("eye"), palette.textDim);
        p.setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption));
        p.setPen(palette.textDim);
        // Skips the symbol and its gap, and adds 2 px above and below because the digits may be
        // taller than the symbol.
        p.drawText(flags.watchers.adjusted(side + 2, -2, 0, 2), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(w.transcriptWatchers));
    }
    if (!flags.bell.isNull())
        Symbols::paint(p, flags.bell, QStringLiteral("bell.fill"), palette.textDim);

    qreal subLeft = textLeft;
    if (!flags.lock.isNull()) {
        Symbols::paint(p, flags.lock, QStringLiteral("lock.fill"), palette.textDim);
        subLeft = flags.lock.right() + 2;
    }
    const QString subtitle = WorkspaceRowModel::subtitle(w, in.youAre, in.lonelyHost);
    if (!subtitle.isEmpty()) {
        const QFont mono = VarnuFont::monospace(TypeScale::caption);
        p.setFont(mono);
        p.setPen(WorkspaceRowModel::subtitleTone(in.youAre) ==
                         WorkspaceRowModel::SubtitleTone::warning
                     ? palette.warning
                     : palette.textDim);
        // Worked out afresh rather than taken from nameRight: the bell and watchers are on the
        // name line only, so the subtitle may run underneath them.
        const qreal right = row.right() - kTrailing - kActionsSide - Spacing::m;
        const QRectF subRect(subLeft, mid + 1, std::max<qreal>(0, right - subLeft), 15);
        p.drawText(subRect, Qt::AlignLeft | Qt::AlignTop,
                   QFontMetricsF(mono).elidedText(subtitle, Qt::ElideRight, subRect.width()));
    }

    if (in.hasActions && (in.hovering || in.selected))
        Symbols::paint(p, actionsRect(rect), QStringLiteral("ellipsis"), palette.textDim);
    p.restore();
}

QString WorkspaceRow::toolTipAt(const QRect& rect, const QPoint& pos, const Input& in) {
    const QRectF row = inner(rect);
    const Flags flags = flagRects(row, in);
    // The button is tested before the flags, and the name is the answer for the rest of the row.
    if (in.hasActions && actionsRect(rect).contains(pos))
        return QStringLiteral("Workspace actions");
    if (flags.watchers.contains(pos))
        return WorkspaceRowModel::watchersHelp(in.workspace->transcriptWatchers)
            .value_or(QString());
    if (flags.bell.contains(pos))
        return WorkspaceRowModel::bellHelp();
    if (flags.lock.contains(pos))
        return WorkspaceRowModel::lockHelp();
    return in.workspace->displayName();
}

}  // namespace varnu
