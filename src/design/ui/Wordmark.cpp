/*
 * Draws the name as a glyph outline, so that a gradient running across the widget's width can fill
 * it. The font set up in the constructor serves both measuring and painting.
 */
#include "design/ui/Wordmark.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "design/Palette.h"
#include "design/Scale.h"
#include "design/VarnuFont.h"

namespace varnu {

namespace {
constexpr qreal kTracking = -0.3;
const QString& text() {
    static const QString t = QStringLiteral("Varnu");
    return t;
}
}  // namespace

Wordmark::Wordmark(QWidget* parent) : QWidget(parent) {
    setObjectName("wordmark");
    setAccessibleName(text());
    m_font = VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::title);
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, kTracking);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Wordmark::sizeHint() const {
    const QFontMetricsF metrics(m_font);
    // An advance of 52.3 rounds up to 53, and 1 is added as slack on the right.
    return QSize(qCeil(metrics.horizontalAdvance(text())) + 1, qCeil(metrics.height()));
}

void Wordmark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(m_font);
    QPainterPath path;
    // addText() takes the baseline, so the ascent puts the line's top at y = 0.
    path.addText(0, metrics.ascent(), m_font, text());
    p.fillPath(path, Brand::gradient(QPointF(0, 0), QPointF(width(), 0)));
}

}  // namespace varnu
