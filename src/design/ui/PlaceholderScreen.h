#pragma once

#include <QString>

class QWidget;

namespace varnu {

// A stand-in for a screen that has not been built yet: its name on the page background.
QWidget* makePlaceholderScreen(const QString& objectName, const QString& title);

}  // namespace varnu
