/*
 * Drives a real window against a development server running in the test and saves each screen as
 * an image. Nothing compares the images, so a run fails only when a setup step, a lookup, a
 * checked wait or a save does. A short-lived client logs in first, and the services then boot from
 * the same secret store. One window serves both sizes, so each pass closes or restores what it
 * opened before the next begins.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSettings>
#include <QTemporaryDir>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "design/ui/SheetHost.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "features/files/FilesModel.h"
#include "features/files/ui/FilesBrowser.h"
#include "features/new_workspace/ui/NewWorkspaceSheet.h"
#include "features/shell/TabsModel.h"
#include "features/shell/VarnuTab.h"
#include "features/shell/ui/OverviewDashboard.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/GalleryFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

// The main window's screens at the default size and maximised, in light and dark, written
// under "window-sizes-gallery" beside the test binary to be looked at: the dashboard, the
// new-workspace sheet, a host's page, the collapsed rail, the files pane, and the dashboard
// of an organisation without agents.
class WindowSizesGallery : public test::GalleryFixture {
protected:
    WindowSizesGallery() : GalleryFixture(QStringLiteral("window-sizes-gallery")) {}

    // Delivers pending layout requests and other events before grabbing, so the image shows the
    // settled layout. With the parameter true, "dashboard-1100x700" becomes
    // "dashboard-1100x700-dark.png". A failed save is reported without stopping the remaining
    // screens.
    void write(QWidget& widget, const QString& name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(outDir(), name, GetParam() ? "dark" : "light");
        EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
    }
};

TEST_P(WindowSizesGallery, ScreensAtTheDefaultSizeAndMaximised) {
    dev::DevServer server;
    ASSERT_NE(server.listen(0), 0);
    // Port 0 lets the system choose a free port, so the address is known only after listening, and
    // it must be set before the first login request.
    Endpoints::setApiBaseForTesting(QUrl(server.baseUrl()));
    test::ManualClock clock;
    QTemporaryDir dir;
    QSettings settings(dir.filePath("d.ini"), QSettings::IniFormat);
    MemorySecretStore secrets;
    {
        APIClient first(secrets, SystemClock::shared());
        test::runTask(first.logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
    }
    // The settings, clock and secrets are declared earlier so that they are destroyed after the
    // services using them.
    AppServices services(AppServices::System{settings, clock, secrets});
    test::runTask(services.model().boot());
    WorkspaceListView shell(services.makeShellScope());
    shell.show();
    // The larger size is a plain resize; the window is never put into a maximised state.
    for (const QSize size : {QSize(1100, 700), QSize(1920, 1080)}) {
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(at.toStdString());
        shell.resize(size);
        // On the second pass the workspace tab is still active from the first, so the overview has
        // to be chosen again.
        shell.tabs().setActive(VarnuTab::overview());
        write(shell, "dashboard-" + at);

        shell.openNewWorkspace();
        ASSERT_NE(shell.newWorkspaceSheet(), nullptr);
        auto* sheet = qobject_cast<NewWorkspaceSheet*>(shell.newWorkspaceSheet()->card());
        ASSERT_TRUE(test::spinUntil([sheet] {
            return sheet->model().hostE2ECapable().contains(dev::DemoState::kDemoHostId);
        }));
        write(shell, "new-workspace-" + at);
        sheet->cancel();
        // processEvents() does not carry out deferred deletes, so they are flushed explicitly
        // before the next screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        shell.tabs().openHost(dev::DemoState::kDemoHostId);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::spinUntil([&] { return shell.page()->findChild<QWidget*>("hostPeopleCard"); });
        write(shell, "host-" + at);

        shell.tabs().openWorkspace(dev::DemoState::kDemoWorkspaceId);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* page = qobject_cast<WorkspaceDetail*>(shell.page());
        ASSERT_NE(page, nullptr);
        page->setShowingFiles(true);
        auto* browser = page->findChild<FilesBrowser*>("filesBrowser");
        ASSERT_NE(browser, nullptr);
        test::spinUntil([&] {
            // The model may still be null on early polls, so it is tested before its phase.
            return browser->model() && browser->model()->phase() == FilesModel::Phase::loaded;
        });
        write(shell, "files-" + at);
        page->setShowingFiles(false);

        auto* hide = shell.findChild<QAbstractButton*>("hideSidebar");
        ASSERT_NE(hide, nullptr);
        hide->click();
        QCoreApplication::processEvents();
        write(shell, "rail-" + at);
        // Brings the sidebar back, so the next size does not start collapsed.
        shell.findChild<QAbstractButton*>("showSidebar")->click();
    }

    OverviewDashboard empty;
    // Filled by hand, without services: loaded, yet holding nothing.
    NavigationData none;
    none.hasLoadedWorkspaces = true;
    empty.resize(1100, 660);
    empty.setData(none);
    empty.show();
    write(empty, "dashboard-empty-organisation");
}

// Runs the whole test twice, false for light and true for dark.
INSTANTIATE_TEST_SUITE_P(Themes, WindowSizesGallery, ::testing::Bool());

}  // namespace
}  // namespace varnu
