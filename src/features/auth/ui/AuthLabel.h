#pragma once

#include <QFont>
#include <QLabel>

#include "design/Palette.h"

namespace varnu {

// A plain-text label in one of the app's faces and a palette colour that follows the theme.
class AuthLabel : public QLabel {
    Q_OBJECT
public:
    AuthLabel(const QString& text, QFont font, Role role, QWidget* parent = nullptr);
    void setRole(Role role);
    Role role() const { return m_role; }

private:
    void applyTheme();
    Role m_role;
};

}  // namespace varnu
