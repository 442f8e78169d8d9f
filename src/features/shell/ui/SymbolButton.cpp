#include "features/shell/ui/SymbolButton.h"

#include <QPainter>

#include "design/Theme.h"
#include "platform/ui/Symbols.h"

namespace varnu {

SymbolButton::SymbolButton(const QString& symbol, qreal points, Role tint, const QString& label,
                           QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), points_(points), tint_(tint), box_(20, 20) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setLabel(label);
    setFixedSize(box_);
}

void SymbolButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void SymbolButton::setTint(Role tint) {
    tint_ = tint;
    update();
}

void SymbolButton::setLabel(const QString& label) {
    setToolTip(label);
    setAccessibleName(label);
}

void SymbolButton::setBoxSize(QSize size) {
    box_ = size;
    setFixedSize(size);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Theme::current().palette();
    const QColor tint = palette.color(isEnabled() ? tint_ : Role::TextFaint);
    const qreal side = Symbols::boxSide(points_);
    const QRectF box(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    Symbols::paint(p, box, symbol_, tint);
}

}  // namespace varnu
