#include "app/ui/MainWindow.h"

#include <QLabel>

#include "app/ui/WindowChrome.h"

namespace varnu {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    WindowChrome::configureMain(this);
    auto* placeholder = new QLabel(this);
    placeholder->setObjectName("rootPlaceholder");
    setCentralWidget(placeholder);
}

}  // namespace varnu
