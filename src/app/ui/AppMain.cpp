#include "app/ui/AppMain.h"

#include <QApplication>

#include "app/StartupOptions.h"
#include "app/ui/VarnuApp.h"
#include "attach/AttachWebSocket.h"
#include "platform/AppIdentity.h"
#include "platform/FontCacheWarmUp.h"

namespace varnu {

namespace {
constexpr std::chrono::milliseconds kQuitCloseWait{1000};
}  // namespace

int runVarnu(int argc, char** argv, const std::function<void()>& started) {
    // fontconfig's caches load while the application object is built; the app waits for them
    // before it registers its own faces, Qt's first use of fonts.
    FontCacheWarmUp fontCaches;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kAppName));
    QApplication::setOrganizationDomain(QStringLiteral("varnu.app"));
    QApplication::setDesktopFileName(QString::fromLatin1(kBundleId));
    if (started)
        started();

    int code = 0;
    {
        VarnuApp varnu(StartupOptions::parse(QCoreApplication::arguments()),
                       [&fontCaches] { fontCaches.wait(); });
        varnu.launch();
        code = app.exec();
    }
    // Every live connection was closed as the app went; each agent is told so before the
    // process ends, waiting at most a second for their answers.
    AttachWebSocket::finishClosing(kQuitCloseWait);
    return code;
}

}  // namespace varnu
