#pragma once

#include <QLabel>
#include <optional>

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColour();

    Role m_role;
    std::optional<QColor> m_fixed;
};

}  // namespace varnu
