#pragma once

#include <cstdint>

namespace varnu {

// A colour as 0xAARRGGBB: the same bits as Qt Gui's QRgb, for the layers below the design
// system, which do not link Qt Gui. A view hands it to QColor unchanged.
using Rgb = unsigned int;

constexpr Rgb rgb(int red, int green, int blue) {
    return 0xFF000000u | ((Rgb(red) & 0xFFu) << 16) | ((Rgb(green) & 0xFFu) << 8) |
           (Rgb(blue) & 0xFFu);
}
constexpr int rgbRed(Rgb c) {
    return int((c >> 16) & 0xFFu);
}
constexpr int rgbGreen(Rgb c) {
    return int((c >> 8) & 0xFFu);
}
constexpr int rgbBlue(Rgb c) {
    return int(c & 0xFFu);
}

}  // namespace varnu
