#pragma once

#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace varnu::test {

// The largest difference of one channel of one pixel between two pictures of one size (256
// when the sizes differ): 0 when they are alike to the bit.
inline int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* la = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* lb = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            worst = std::max({worst, std::abs(qAlpha(la[col]) - qAlpha(lb[col])),
                              std::abs(qRed(la[col]) - qRed(lb[col])),
                              std::abs(qGreen(la[col]) - qGreen(lb[col])),
                              std::abs(qBlue(la[col]) - qBlue(lb[col]))});
        }
    }
    return worst;
}

}  // namespace varnu::test
