#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "devserver/DemoState.h"
#include "features/session_controls/SessionControlsModel.h"
#include "features/shell/ui/Sidebar.h"
#include "platform/SecretStore.h"
#include "platform/SystemAppearance.h"
#include "platform/UserDefaults.h"
#include "state/AppContext.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "support/ScopedTheme.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

// Not a check: shows the signed-in main window against the development control plane for a
// screenshot. Runs only with VARNU_NAV_PREVIEW=<seconds>; VARNU_NAV_SCENE picks what is on
// screen, as words separated by commas: dark, agents, collapsed, tabs (a few workspace tabs
// with the live one active; with ended, the failed one active; with sealed, an encrypted one),
// dismiss (a confirmation sheet up), resume (a command's outcome under a sidebar row), actions (a
// row's actions popover). For example:
//   scripts/screenshot nav.png --wait 4 -- env VARNU_NAV_PREVIEW=8 VARNU_NAV_SCENE=dark,tabs
//     build/test/tests/varnu_integration_tests --gtest_filter='NavigationPreview.*'
class NavigationPreview : public test::DevServerFixture {};

TEST_F(NavigationPreview, SignedInWindow) {
    const int seconds = qEnvironmentVariableIntValue("VARNU_NAV_PREVIEW");
    if (seconds <= 0)
        GTEST_SKIP() << "set VARNU_NAV_PREVIEW to show the window";
    const QStringList scene = qEnvironmentVariable("VARNU_NAV_SCENE").split(',');

    test::ScopedTheme themed(scene.contains("dark"));

    Endpoints::setApiBaseForTesting(base());
    QTemporaryDir dir;
    QSettings settings(dir.filePath("d.ini"), QSettings::IniFormat);
    settings.setValue(UserDefaults::sidebarCollapsed.key, scene.contains("collapsed"));
    if (scene.contains("tabs")) {
        settings.setValue("varnu.tabs.open",
                          QStringList{VarnuTab::workspace("w_nav_attn").id(),
                                      VarnuTab::workspace("w_nav_failed").id(),
                                      VarnuTab::workspace(dev::DemoState::kDemoWorkspaceId).id()});
        settings.setValue(
            "varnu.tabs.active",
            VarnuTab::workspace(scene.contains("ended") ? QStringLiteral("w_nav_failed")
                                                        : QString(dev::DemoState::kDemoWorkspaceId))
                .id());
    }
    test::ManualClock clock(QDateTime::currentDateTimeUtc());
    MemorySecretStore secrets;
    {
        APIClient first(secrets, SystemClock::shared());
        test::runTask(first.logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
    }
    {
        AppServices services(std::make_unique<APIClient>(secrets, SystemClock::shared()), settings,
                             clock);
        AppModel& model = services.model();
        SessionControlsModel& controls = services.sessionControls();
        test::runTask(model.boot());
        WorkspaceListView shell(services.context(), controls);
        shell.setWindowTitle("Varnu");
        shell.resize(1280, 800);
        if (scene.contains("agents"))
            shell.findChild<Sidebar*>("sidebar")->setMode(SidebarMode::agents);
        shell.show();
        if (scene.contains("sealed"))
            shell.tabs().openWorkspace("w_nav_live");
        if (scene.contains("dismiss")) {
            // A recovered row's dismiss: its confirmation sheet over the window.
            for (const Workspace& w : model.workspaces())
                if (w.id == "w_nav_discarded") {
                    const SessionContext ctx = SessionContext::of(w, model.hosts());
                    controls.request(SessionCommand::del, ctx, false,
                                     SessionCommandOrigin::sidebar);
                    controls.setConfirmation(SessionConfirmation::make(
                        SessionCommand::del, ctx, SessionCommandIntent::keepFiles));
                }
        }
        if (scene.contains("actions")) {
            // The actions popover of the first workspace row, under its button.
            test::spinUntil([] { return false; }, 300);
            SidebarListView* list = shell.findChild<Sidebar*>("sidebar")->list();
            for (qsizetype i = 0; i < list->list().items.size(); ++i)
                if (list->list().items[i].kind == SidebarItem::Kind::workspaceRow) {
                    list->press(i, SidebarListView::Action::workspaceMenu);
                    break;
                }
        }
        if (scene.contains("resume")) {
            // A resume from the sidebar: its outcome shows under the row.
            for (const Workspace& w : model.workspaces())
                if (w.id == "w_nav_failed")
                    controls.request(SessionCommand::resume, SessionContext::of(w, model.hosts()),
                                     false, SessionCommandOrigin::sidebar);
        }
        test::spinUntil([] { return false; }, seconds * 1000);
        services.sessions().detachAll();
    }
    SUCCEED();
}

}  // namespace
}  // namespace varnu
