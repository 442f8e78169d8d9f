#include "platform/ui/TerminalPrerender.h"

#include <QPainter>
#include <cmath>

#include "platform/TurnBudget.h"

namespace varnu {

namespace {

constexpr double kPrerenderInchesPerMeter = 39.37;

}  // namespace

void TerminalPrerender::begin(QSize viewSize, qreal dpr, int dpiX, int dpiY, QRect area,
                              int firstRow, int lastRow) {
    const QSize pixels(int(std::ceil(viewSize.width() * dpr)),
                       int(std::ceil(viewSize.height() * dpr)));
    if (m_image.size() != pixels || m_image.devicePixelRatio() != dpr) {
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(dpr);
    }
    // The view's resolution, so the fonts come out at the sizes they have on screen.
    m_image.setDotsPerMeterX(int(std::lround(dpiX * kPrerenderInchesPerMeter)));
    m_image.setDotsPerMeterY(int(std::lround(dpiY * kPrerenderInchesPerMeter)));
    m_area = area;
    m_next = firstRow;
    m_last = lastRow;
    m_filled = false;
    m_state = State::drawing;
}

bool TerminalPrerender::drawSome(const std::function<void(QPainter&, bool fill)>& start,
                                 const std::function<void(QPainter&, int)>& row) {
    if (m_state != State::drawing)
        return m_state == State::ready;
    const TurnBudget::Slice charged;
    QPainter p(&m_image);
    p.setClipRect(m_area);
    start(p, !m_filled);
    m_filled = true;
    while (m_next <= m_last) {
        row(p, m_next++);
        if (charged.exhausted())
            break;
    }
    if (m_next <= m_last)
        return false;
    m_state = State::ready;
    return true;
}

bool TerminalPrerender::show(QPainter& p, QRect rect, QSize viewSize) {
    if (m_state != State::ready)
        return false;
    // Shown or not, it is over: a paint that covers more draws the screen as it is now.
    m_state = State::none;
    const qreal dpr = m_image.devicePixelRatio();
    const QSize pixels(int(std::ceil(viewSize.width() * dpr)),
                       int(std::ceil(viewSize.height() * dpr)));
    if (!m_area.contains(rect) || m_image.size() != pixels)
        return false;
    p.drawImage(QRectF(rect), m_image,
                QRectF(rect.x() * dpr, rect.y() * dpr, rect.width() * dpr, rect.height() * dpr));
    return true;
}

}  // namespace varnu
