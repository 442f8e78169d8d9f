/*
 * Makes the host screens' dots through two factories that differ in side length, colour function
 * and object name; the colour is worked out from a palette, not fixed.
 */
#include "features/hosts/ui/HostsDot.h"

#include "design/Palette.h"

namespace varnu {

namespace {
constexpr int kDotSide = 6;
constexpr int kPipSide = 5;
}  // namespace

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

}  // namespace varnu
