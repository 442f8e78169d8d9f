/*
 * Paints one named symbol, centred in the widget. The colour is looked up at each paint, so the
 * setters only store a value and ask for a repaint, and following the theme needs no callback.
 */
#include "design/ui/SymbolView.h"

#include <QPainter>
#include <cmath>

#include "design/ui/Themed.h"

namespace varnu {

SymbolView::SymbolView(const QString& name, qreal pointSize, Role role, QWidget* parent,
                       Symbols::Weight weight)
    : QWidget(parent), m_name(name), m_points(pointSize), m_role(role), m_weight(weight) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

void SymbolView::setName(const QString& name) {
    m_name = name;
    update();
}

// Drops any fixed colour, which would otherwise go on winning over the role in paintEvent.
void SymbolView::setRole(Role role) {
    m_role = role;
    m_fixed.reset();
    update();
}

void SymbolView::setFixedColor(const QColor& color) {
    m_fixed = color;
    update();
}

QSize SymbolView::sizeHint() const {
    // Rounded up so a fractional box is not clipped: a side of 16.2 asks for 17 pixels.
    const int side = int(std::ceil(Symbols::boxSide(m_points)));
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor tint = m_fixed ? *m_fixed : currentPalette().color(m_role);
    const qreal side = Symbols::boxSide(m_points);
    Symbols::paint(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_name, tint,
                   m_weight);
}

}  // namespace varnu
