/*
 * Paints a single symbol centred in a fixed-size button and leaves click and key handling to
 * QAbstractButton. Changing the symbol or the tint stores the value and asks for a repaint;
 * changing the box also resizes the widget.
 */
#include "features/shell/ui/SymbolButton.h"

#include <QPainter>

#include "design/Theme.h"
#include "platform/ui/Symbols.h"

namespace varnu {

SymbolButton::SymbolButton(const QString& symbol, qreal points, Role tint, const QString& label,
                           QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_points(points), m_tint(tint), m_box(20, 20) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a mouse click doesn't move focus to it, so a text field keeps its
    // caret.
    setFocusPolicy(Qt::TabFocus);
    setLabel(label);
    setFixedSize(m_box);
}

void SymbolButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

void SymbolButton::setTint(Role tint) {
    m_tint = tint;
    update();
}

void SymbolButton::setLabel(const QString& label) {
    setToolTip(label);
    setAccessibleName(label);
}

void SymbolButton::setBoxSize(QSize size) {
    m_box = size;
    setFixedSize(size);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Theme::current().palette();
    // The role is looked up at paint time, so a disabled button turns faint without losing its own
    // tint.
    const QColor tint = palette.color(isEnabled() ? m_tint : Role::TextFaint);
    const qreal side = Symbols::boxSide(m_points);
    const QRectF box(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    Symbols::paint(p, box, m_symbol, tint);
}

}  // namespace varnu
