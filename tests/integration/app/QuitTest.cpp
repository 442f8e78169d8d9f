#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "devserver/DemoState.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "platform/SystemSleeps.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "support/CleanChildRun.h"
#include "support/DevServerFixture.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

constexpr char kChildVariable[] = "VARNU_QUIT_CHILD";

// The app with a live workspace on the real clock, quit through the event loop as a person
// quits it. Runs only inside the process that the test below starts.
class QuitChild : public test::DevServerFixture {};

TEST_F(QuitChild, QuitWithALiveSession) {
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by QuitWithOpenSessions in a process of its own";
    Endpoints::setApiBaseForTesting(base());
    QTemporaryDir dir;
    QSettings settings(dir.filePath("d.ini"), QSettings::IniFormat);
    MemorySecretStore secrets;
    APIClient first(secrets, SystemClock::shared());
    test::runTask(first.logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
    auto services = std::make_unique<AppServices>(
        AppServices::System{settings, SystemClock::shared(), secrets});
    test::runTask(services->model().boot());
    auto shell = std::make_unique<WorkspaceListView>(services->makeShellScope());
    shell->resize(1000, 700);
    shell->show();

    // A workspace attached (its heartbeat asleep), then left for the dashboard (its pane's
    // off-screen check and its hibernation asleep).
    const QString id = dev::DemoState::kDemoWorkspaceId;
    shell->tabs().openWorkspace(id);
    WorkspaceSession* session = services->sessions().session(id);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(test::spinUntil(
        [&] { return session->state().kind == WorkspaceSession::State::Kind::ready; }, 10000));
    shell->tabs().setActive(VarnuTab::overview());
    QCoreApplication::processEvents();
    ASSERT_GT(pendingSystemSleeps(), 0);

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_EQ(services->sessions().sessionCount(), 0);
    EXPECT_EQ(pendingSystemSleeps(), 0);
    shell.reset();
    services.reset();
}

// Quitting with open sessions tears them down and ends every sleeping task, so the leak
// checker finds nothing when the process ends.
TEST(QuitWithOpenSessions, LeavesNothingForTheLeakChecker) {
    if (!test::kLeakChecked)
        GTEST_SKIP() << "needs the sanitizer build";
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "the child runs only its own part";
    test::expectCleanChildRun(kChildVariable, "QuitChild.QuitWithALiveSession");
}

}  // namespace
}  // namespace varnu
