#include <QApplication>

#include "app/StartupOptions.h"
#include "app/ui/VarnuApp.h"
#include "platform/AppIdentity.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(varnu::kAppName));
    QApplication::setOrganizationDomain("varnu.app");
    QApplication::setDesktopFileName(QString::fromLatin1(varnu::kBundleId));

    varnu::VarnuApp varnu(varnu::StartupOptions::parse(QCoreApplication::arguments()));
    varnu.launch();
    return app.exec();
}
