/*
 * Paints a small fixed-size symbol button from the current palette. The base class handles clicks
 * and keys, while the painting here adds a rounded wash under the mouse and centres the symbol.
 */
#include "features/diff/ui/DiffIconButton.h"

#include <QPainter>
#include <QPainterPath>

#include "design/ui/Themed.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr int kSide = 24;
constexpr qreal kSymbolPoints = 13;
constexpr qreal kRadius = 6;
}  // namespace

DiffIconButton::DiffIconButton(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol) {
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key and not by a click.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint on entering and leaving; without it the wash, which depends on
    // underMouse(), could lag behind the pointer.
    setAttribute(Qt::WA_Hover);
    setHelp(help);
    followTheme(this);
}

void DiffIconButton::setHelp(const QString& help) {
    // The button shows no text, so its purpose has to reach screen readers through the accessible
    // name.
    setToolTip(help);
    setAccessibleName(help);
}

QSize DiffIconButton::sizeHint() const {
    return QSize(kSide, kSide);
}

void DiffIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = currentPalette();
    // A disabled button gets no wash, and its symbol turns faint below.
    if (underMouse() && isEnabled()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        p.fillPath(path, pal.surfaceHover);
    }
    const qreal side = Symbols::boxSide(kSymbolPoints);
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    Symbols::paint(p, box, m_symbol, isEnabled() ? pal.textDim : pal.textFaint);
}

}  // namespace varnu
