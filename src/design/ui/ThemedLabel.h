#pragma once

#include <QLabel>
#include <array>
#include <optional>
#include <utility>

#include "design/Palette.h"

namespace varnu {

// A plain-text label in a palette role (or a fixed colour) that recolours itself when the
// theme changes. Text from outside is never interpreted as markup.
class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    ThemedLabel(const QString& text, const QFont& font, Role role, QWidget* parent = nullptr);
    // A label whose text wraps.
    static ThemedLabel* wrapping(const QString& text, const QFont& font, Role role,
                                 QWidget* parent = nullptr);

    void setRole(Role role);
    Role role() const { return m_role; }
    // A colour that does not follow the palette (white on the gradient); clears the role.
    void setFixedColor(const QColor& color);
    QColor effectiveColor() const;

    // Wrapped labels report the height they need at their current width, so layouts keep
    // no stale room for lines they no longer use.
    QSize sizeHint() const override;
    // Measured once per width while the text and its setting stay: wrapped text is laid out
    // to be measured, and a page's layouts ask every label of a box again whenever one
    // thing in the box changed.
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColour();

    // What a measure depends on besides the width.
    struct Setting {
        QString text;
        QFont font;
        bool wrap = false;
        Qt::Alignment align;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Setting&) const = default;
    };
    Setting setting() const;

    Role m_role;
    std::optional<QColor> m_fixed;
    mutable Setting m_measuredFor;
    // Width and height; a width of -1 is an unused place.
    mutable std::array<std::pair<int, int>, 4> m_heights{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
    mutable std::size_t m_nextHeight = 0;
};

}  // namespace varnu
