#include "platform/ui/TerminalPrerender.h"

#include <sys/mman.h>
#include <QPainter>
#include <cmath>

#include "platform/TurnBudget.h"

namespace varnu {

namespace {

constexpr double kPrerenderInchesPerMeter = 39.37;

struct PrerenderPages {
    void* at;
    size_t bytes;
};

// An image whose pixels are pages mapped for it alone, so that letting it go hands them back
// to the system at once. From malloc, a freed block this size raises glibc's threshold for
// mapping large blocks to its size: the next image would come from the heap, and stay resident
// once freed.
QImage mappedImage(QSize pixels) {
    const qsizetype bytesPerLine = qsizetype(pixels.width()) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(pixels.height());
    void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    return QImage(
        static_cast<uchar*>(at), pixels.width(), pixels.height(), bytesPerLine,
        QImage::Format_ARGB32_Premultiplied,
        [](void* info) {
            auto* pages = static_cast<PrerenderPages*>(info);
            munmap(pages->at, pages->bytes);
            delete pages;
        },
        new PrerenderPages{at, bytes});
}

}  // namespace

TerminalPrerender::TerminalPrerender() {
    m_keepImage.setSingleShot(true);
    m_keepImage.setInterval(kKeepImageMs);
    m_keepImage.callOnTimeout([this] {
        if (m_state == State::none)
            m_image = QImage();
    });
}

void TerminalPrerender::begin(QSize viewSize, qreal dpr, int dpiX, int dpiY, QRect area,
                              int firstRow, int lastRow) {
    m_keepImage.stop();
    const QSize pixels(int(std::ceil(viewSize.width() * dpr)),
                       int(std::ceil(viewSize.height() * dpr)));
    if (m_image.size() != pixels || m_image.devicePixelRatio() != dpr) {
        m_image = mappedImage(pixels);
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
    drop();
    const qreal dpr = m_image.devicePixelRatio();
    const QSize pixels(int(std::ceil(viewSize.width() * dpr)),
                       int(std::ceil(viewSize.height() * dpr)));
    if (!m_area.contains(rect) || m_image.size() != pixels)
        return false;
    p.drawImage(QRectF(rect), m_image,
                QRectF(rect.x() * dpr, rect.y() * dpr, rect.width() * dpr, rect.height() * dpr));
    return true;
}

void TerminalPrerender::drop() {
    m_state = State::none;
    if (!m_image.isNull())
        m_keepImage.start();
}

void TerminalPrerender::release() {
    m_state = State::none;
    m_keepImage.stop();
    m_image = QImage();
}

}  // namespace varnu
