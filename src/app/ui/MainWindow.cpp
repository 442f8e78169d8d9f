#include "app/ui/MainWindow.h"

#include <QLabel>

#include "platform/AppIdentity.h"

namespace varnu {

namespace {
constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 780;
}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromLatin1(kAppName));
    setObjectName("mainWindow");
    auto* placeholder = new QLabel(QString::fromLatin1(kAppName), this);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setTextFormat(Qt::PlainText);
    setCentralWidget(placeholder);
    resize(kDefaultWidth, kDefaultHeight);
}

}  // namespace varnu
