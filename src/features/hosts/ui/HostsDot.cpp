#include "features/hosts/ui/HostsDot.h"

#include <QPainter>

#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kDotSide = 6;
constexpr int kPipSide = 5;
}  // namespace

HostsDot::HostsDot(Colour colour, int side, QWidget* parent)
    : QWidget(parent), m_colour(std::move(colour)) {
    setFixedSize(side, side);
    followTheme(this);
}

HostsDot* HostsDot::statusDot(Colour colour, QWidget* parent) {
    auto* dot = new HostsDot(std::move(colour), kDotSide, parent);
    dot->setObjectName(QStringLiteral("hostsStatusDot"));
    return dot;
}

HostsDot* HostsDot::pip(QWidget* parent) {
    auto* dot = new HostsDot([](const Palette& p) { return p.warning; }, kPipSide, parent);
    dot->setObjectName(QStringLiteral("hostsPip"));
    return dot;
}

void HostsDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour(currentPalette()));
    p.drawEllipse(QRectF(rect()));
}

}  // namespace varnu
