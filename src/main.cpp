#include <QApplication>

#include "app/ui/MainWindow.h"
#include "platform/AppIdentity.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(varnu::kAppName));
    QApplication::setOrganizationDomain("varnu.app");
    QApplication::setDesktopFileName(QString::fromLatin1(varnu::kBundleId));

    varnu::MainWindow window;
    window.show();
    return app.exec();
}
