#include "design/ui/ElidedLabel.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QResizeEvent>
#include <cmath>

namespace varnu {

ElidedLabel::ElidedLabel(const QFont& font, Role role, Qt::TextElideMode mode, QWidget* parent)
    : ThemedLabel({}, font, role, parent), m_mode(mode) {
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == m_full && !text.isEmpty())
        return;
    m_full = text;
    setAccessibleName(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    // The exact advance, rounded up: a width rounded down is a pixel short of the whole
    // text, which then shows cut although it was given all it asked for.
    const QMargins m = contentsMargins();
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full))) + m.left() + m.right(),
            QFontMetrics(font()).height() + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    ThemedLabel::resizeEvent(event);
    if (event->oldSize().width() != event->size().width())
        elide();
}

void ElidedLabel::elide() {
    const QString shown = QFontMetricsF(font()).elidedText(m_full, m_mode, contentsRect().width());
    setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
}

}  // namespace varnu
