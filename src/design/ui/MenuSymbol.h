#pragma once

#include <QString>

class QAction;

namespace varnu {

// Draws `symbol` beside a menu action, as the app's own menus do: in the theme's text colour,
// faint while the action is disabled, and again whenever the theme changes.
void setMenuSymbol(QAction& action, const QString& symbol);

}  // namespace varnu
