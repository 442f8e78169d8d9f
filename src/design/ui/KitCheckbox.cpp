/*
 * A checkable button that draws itself and measures its own wrapped title. The size methods and
 * the painting share one title font, one set of text flags and the same left edge for the title,
 * so the height a layout grants matches the text drawn in it. The checked state, clicks and keys
 * come from QAbstractButton; painting only reads them.
 */
#include "design/ui/KitCheckbox.h"

#include <QPainter>
#include <cmath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr qreal kKitCheckboxMarkPoints = 9;
constexpr qreal kKitCheckboxSymbolPoints = 10;
constexpr int kKitCheckboxMinTextWidth = 40;
constexpr int kKitCheckboxTextFlags = Qt::TextWordWrap | Qt::AlignLeft;
}  // namespace

KitCheckbox::KitCheckbox(const QString& title, const Look& look, std::optional<QString> symbol,
                         QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_symbol(std::move(symbol)) {
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    followTheme(this);
}

QFont KitCheckbox::titleFont() const {
    return VarnuFont::font(VarnuFont::Face::Regular, m_look.points);
}

// Where the title starts: past the box and a gap, and past the symbol and a second gap when there
// is one. Painting adds up the same steps, so a change here must be made there too, or the title
// would wrap at another width than the one measured.
qreal KitCheckbox::textLeft() const {
    qreal x = m_look.box + Spacing::m;
    if (m_symbol)
        x += Symbols::boxSide(kKitCheckboxSymbolPoints) + Spacing::m;
    return x;
}

// Wraps the title in the width left beside the box, with a height limit too large to matter, and
// takes the taller of text and box. With a 16 box, padY 4 and a title wrapped to 40, the result is
// 48; a title 14 high gives 24. The floor of 1 keeps the measuring width positive when the widget
// is narrower than the title's left edge.
int KitCheckbox::heightForWidth(int width) const {
    const QFontMetricsF fm(titleFont());
    const QRectF title = fm.boundingRect(QRectF(0, 0, std::max<qreal>(1, width - textLeft()), 1e6),
                                         kKitCheckboxTextFlags, text());
    return int(std::ceil(std::max(title.height(), m_look.box) + 2 * m_look.padY));
}

// The width that holds the title on one line. The extra pixel keeps rounding from wrapping it:
// 128.4 becomes 129, then 130.
QSize KitCheckbox::sizeHint() const {
    const QFontMetricsF fm(titleFont());
    const int w = int(std::ceil(textLeft() + fm.horizontalAdvance(text()))) + 1;
    return QSize(w, heightForWidth(w));
}

QSize KitCheckbox::minimumSizeHint() const {
    return QSize(int(textLeft()) + kKitCheckboxMinTextWidth,
                 int(std::ceil(m_look.box + 2 * m_look.padY)));
}

void KitCheckbox::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(titleFont());
    const qreal firstLine = std::max(fm.height(), m_look.box);
    const qreal middle = m_look.padY + firstLine / 2;
    const QRectF box(0, middle - m_look.box / 2, m_look.box, m_look.box);
    const bool checked = isChecked();
    // Off, every ink of it is the palette's disabled ink, so it never looks as if it acts.
    const bool live = isEnabled();
    const QColor ink = live ? pal.text : pal.textFaint;
    Shapes::fill(p, box, m_look.boxRadius, checked ? ink : pal.bgQuiet);
    Shapes::strokeInside(p, box, m_look.boxRadius,
                         checked ? ink
                         : live  ? pal.border
                                 : pal.textFaint);
    if (checked) {
        const qreal side = Symbols::boxSide(kKitCheckboxMarkPoints);
        Symbols::paint(p, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                       QStringLiteral("checkmark"), pal.bg, Symbols::Weight::Semibold);
    }
    qreal x = m_look.box + Spacing::m;
    if (m_symbol) {
        const qreal side = Symbols::boxSide(kKitCheckboxSymbolPoints);
        Symbols::paint(p, QRectF(x, middle - side / 2, side, side), *m_symbol,
                       live ? pal.textDim : pal.textFaint);
        x += side + Spacing::m;
    }
    p.setFont(titleFont());
    p.setPen(live ? pal.color(m_look.textRole) : pal.textFaint);
    const qreal top = m_look.padY + (firstLine - fm.height()) / 2;
    p.drawText(QRectF(x, top, width() - x, height() - top), kKitCheckboxTextFlags, text());
}

}  // namespace varnu
