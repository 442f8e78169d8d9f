#include "design/ui/SheetButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <climits>
#include <cmath>

#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr qreal kButtonSize = 13;
constexpr qreal kButtonRadius = 6;
constexpr qreal kButtonPadX = 12;
constexpr qreal kButtonMinHeight = 28;
constexpr qreal kButtonWrapPadY = 5;

qreal labelWidth(int width) {
    return std::max<qreal>(1, width - 2 * kButtonPadX);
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
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 2 * kButtonPadX)),
                 heightForWidth(INT_MAX));
}

QSize SheetButton::minimumSizeHint() const {
    const QFontMetricsF fm(labelFont());
    qreal widest = 0;
    for (const QString& word : text().split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return QSize(int(std::ceil(widest + 2 * kButtonPadX)), heightForWidth(0));
}

int SheetButton::heightForWidth(int width) const {
    const QFontMetricsF fm(labelFont());
    const QRectF text = fm.boundingRect(QRectF(0, 0, labelWidth(width), 1e6),
                                        Qt::TextWordWrap | Qt::AlignCenter, this->text());
    const bool wrapped = text.height() > fm.height() * 1.5;
    return int(
        std::ceil(std::max(kButtonMinHeight, text.height() + (wrapped ? 2 * kButtonWrapPadY : 0))));
}

void SheetButton::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QColor label;
    switch (m_kind) {
        case Kind::primary:
            Shapes::fill(p, r, kButtonRadius, pal.text);
            label = pal.bgSoft;
            break;
        case Kind::destructive:
            Shapes::fill(p, r, kButtonRadius, pal.danger);
            label = QColor(Qt::white);
            break;
        case Kind::secondary:
            Shapes::fill(p, r, kButtonRadius, pal.bgQuiet);
            Shapes::strokeInside(p, r, kButtonRadius, pal.border);
            label = pal.text;
            break;
    }
    if (isDown())
        Shapes::fill(p, r, kButtonRadius, pal.surfaceActive);
    else if (underMouse())
        Shapes::fill(p, r, kButtonRadius, pal.surfaceHover);
    p.setFont(labelFont());
    p.setPen(label);
    p.drawText(QRectF(r.center().x() - labelWidth(width()) / 2, 0, labelWidth(width()), r.height()),
               Qt::AlignCenter | Qt::TextWordWrap, text());
}

}  // namespace varnu
