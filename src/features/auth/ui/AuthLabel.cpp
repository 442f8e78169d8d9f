/*
 * Keeps a label in the colour of one palette role by writing that colour into the label's own
 * palette, at construction and again whenever the role or the theme changes.
 */
#include "features/auth/ui/AuthLabel.h"

#include "design/Theme.h"

namespace varnu {

AuthLabel::AuthLabel(const QString& text, QFont font, Role role, QWidget* parent)
    : QLabel(parent), m_role(role) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    connect(&Theme::current(), &Theme::changed, this, &AuthLabel::applyTheme);
    applyTheme();
}

void AuthLabel::setRole(Role role) {
    if (m_role == role)
        return;
    m_role = role;
    applyTheme();
}

void AuthLabel::applyTheme() {
    QPalette qp = palette();
    const QColor c = Theme::current().palette().color(m_role);
    // Setting all three groups keeps the same colour when the window is inactive or the label
    // disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        qp.setColor(group, QPalette::WindowText, c);
    setPalette(qp);
}

}  // namespace varnu
