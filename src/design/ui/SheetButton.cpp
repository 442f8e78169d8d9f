/*
 * Measures and paints a sheet's action button in its three kinds. The size methods and paintEvent
 * share labelFont, the side padding and word wrapping, so a change to one must reach the others or
 * the label is cut. heightForWidth does the measuring of height, and both size hints call it. The
 * colours depend only on the kind, the enabled state and the palette, so they can be asked for
 * without a button.
 */
#include "design/ui/SheetButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <climits>
#include <cmath>

#include "design/Palette.h"
#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr qreal kButtonSize = 13;
constexpr qreal kButtonMinHeight = 28;
constexpr qreal kButtonWrapPadY = 5;

qreal labelWidth(int width) {
    // At least 1, since a button narrower than its padding would give a negative width: with
    // Spacing::l at 12, a width of 20 gives -4, held to 1.
    return std::max<qreal>(1, width - 2 * Spacing::l);
}
}  // namespace

SheetButton::SheetButton(const QString& title, Kind kind, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Has Qt repaint the button as the pointer enters or leaves, which the hover look in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    followTheme(this);
}

QFont SheetButton::labelFont() const {
    return VarnuFont::font(
        m_kind == Kind::secondary ? VarnuFont::Face::Regular : VarnuFont::Face::SemiBold,
        kButtonSize);
}

QSize SheetButton::sizeHint() const {
    const QFontMetricsF fm(labelFont());
    // At this width nothing needs to wrap, so the hint is the height of the unwrapped label.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 2 * Spacing::l)),
                 heightForWidth(INT_MAX));
}

QSize SheetButton::minimumSizeHint() const {
    const QFontMetricsF fm(labelFont());
    qreal widest = 0;
    for (const QString& word : text().split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    // A width of 0 becomes a label width of 1, so this is the height with a break at every space.
    return QSize(int(std::ceil(widest + 2 * Spacing::l)), heightForWidth(0));
}

int SheetButton::heightForWidth(int width) const {
    const QFontMetricsF fm(labelFont());
    const QRectF text = fm.boundingRect(QRectF(0, 0, labelWidth(width), 1e6),
                                        Qt::TextWordWrap | Qt::AlignCenter, this->text());
    const bool wrapped = text.height() > fm.height() * 1.5;
    return int(
        std::ceil(std::max(kButtonMinHeight, text.height() + (wrapped ? 2 * kButtonWrapPadY : 0))));
}

SheetButton::Colours SheetButton::colours(Kind kind, bool enabled, const Palette& pal) {
    switch (kind) {
        case Kind::primary:
            // Disabled, the fill goes faint and the label keeps the fill's opposite: a faint
            // label on a faint fill could not be read.
            return {enabled ? pal.text : pal.textFaint, std::nullopt, pal.bgSoft};
        case Kind::destructive:
            return {enabled ? pal.danger : pal.textFaint, std::nullopt, QColor(Qt::white)};
        case Kind::secondary:
            break;
    }
    // A secondary button keeps its quiet fill when disabled; only the outline and the label fade.
    return {pal.bgQuiet, enabled ? pal.border : pal.hairline, enabled ? pal.text : pal.textFaint};
}

void SheetButton::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const Colours look = colours(m_kind, isEnabled(), pal);
    Shapes::fill(p, r, Radius::control, look.fill);
    if (look.stroke)
        Shapes::strokeInside(p, r, Radius::control, *look.stroke);
    // The tint goes over the fill but under the label, which keeps its full colour. Pressed is
    // tested first because a pressed button is usually under the pointer as well.
    if (isEnabled() && isDown())
        Shapes::fill(p, r, Radius::control, pal.surfaceActive);
    else if (isEnabled() && underMouse())
        Shapes::fill(p, r, Radius::control, pal.surfaceHover);
    p.setFont(labelFont());
    p.setPen(look.label);
    p.drawText(QRectF(r.center().x() - labelWidth(width()) / 2, 0, labelWidth(width()), r.height()),
               Qt::AlignCenter | Qt::TextWordWrap, text());
}

}  // namespace varnu
