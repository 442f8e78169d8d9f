/*
 * Keeps a QLabel's text colour in step with the theme and caches the heights of its text by width.
 * The colour is stored in the widget's palette, so each change of role, fixed colour or theme has
 * to go through applyColour. When the width of a wrapping label changes, resizeEvent has the
 * layout ask for sizeHint again, which takes its height from the cache in heightForWidth.
 */
#include "design/ui/ThemedLabel.h"

#include <QResizeEvent>

#include "design/ui/Themed.h"

namespace varnu {

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, Role role, QWidget* parent)
    : QLabel(parent), m_role(role) {
    // Set before the text, so that markup in it is never detected as rich text.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyColour();
    followTheme(this, [this] { applyColour(); });
}

ThemedLabel* ThemedLabel::wrapping(const QString& text, const QFont& font, Role role,
                                   QWidget* parent) {
    auto* label = new ThemedLabel(text, font, role, parent);
    label->setWordWrap(true);
    return label;
}

void ThemedLabel::setRole(Role role) {
    m_role = role;
    m_fixed.reset();
    applyColour();
}

void ThemedLabel::setFixedColor(const QColor& color) {
    m_fixed = color;
    applyColour();
}

QColor ThemedLabel::effectiveColor() const {
    return m_fixed ? *m_fixed : currentPalette().color(m_role);
}

QSize ThemedLabel::sizeHint() const {
    QSize size = QLabel::sizeHint();
    if (wordWrap() && width() > 0)
        size.setHeight(heightForWidth(width()));
    return size;
}

ThemedLabel::Setting ThemedLabel::setting() const {
    return {text(),   font(),   wordWrap(),       alignment(), contentsMargins(),
            margin(), indent(), layoutDirection()};
}

int ThemedLabel::heightForWidth(int width) const {
    // Setting does not cover pixmaps or other text formats, so those are measured anew.
    if (textFormat() != Qt::PlainText || !pixmap().isNull())
        return QLabel::heightForWidth(width);
    Setting now = setting();
    if (!(now == m_measuredFor)) {
        m_measuredFor = std::move(now);
        // One changed property voids every cached height. m_nextHeight can stay where it is, since
        // all places are free again.
        m_heights.fill({-1, 0});
    }
    for (const auto& [w, h] : m_heights)
        if (w == width)
            return h;
    const int height = QLabel::heightForWidth(width);
    m_heights[m_nextHeight] = {width, height};
    // The oldest entry goes first: with four places, a fifth width overwrites the first one
    // measured.
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    return height;
}

void ThemedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // A change of height alone is ignored, because the hint depends only on the width.
    if (wordWrap() && event->oldSize().width() != event->size().width())
        updateGeometry();
}

void ThemedLabel::applyColour() {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, effectiveColor());
    pal.setColor(QPalette::Text, effectiveColor());
    setPalette(pal);
}

}  // namespace varnu
