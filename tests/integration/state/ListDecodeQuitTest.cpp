#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "devserver/DemoState.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "support/CleanChildRun.h"
#include "support/DevServerFixture.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

constexpr char kListDecodeChildVariable[] = "VARNU_LIST_DECODE_QUIT_CHILD";

// Held by the decode that is under way when the app quits; they outlive the test's body, as
// the pool's worker does.
std::atomic<bool> g_listDecodeStarted{false};
std::atomic<bool> g_listDecodeReleased{false};

// The app quits while a refresh's list decode runs on the process-wide pool; the decode ends
// only as the application object goes. Runs only inside the process the test below starts.
class ListDecodeQuitChild : public test::DevServerFixture {};

TEST_F(ListDecodeQuitChild, QuitWhileTheListsDecode) {
    if (!qEnvironmentVariableIsSet(kListDecodeChildVariable))
        GTEST_SKIP() << "run by QuitWhileAListDecodeRuns in a process of its own";
    Endpoints::setApiBaseForTesting(base());
    MemorySecretStore secrets;
    auto api = std::make_unique<APIClient>(secrets, SystemClock::shared());
    test::runTask(api->logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
    auto model = std::make_unique<AppModel>(*api);
    test::runTask(model->reload());
    ASSERT_FALSE(model->workspaces().isEmpty());

    // The decode waits on the pool's worker until the test lets it go.
    model->setListDecoder([](std::function<void()> job) {
        QThreadPool::globalInstance()->start([job = std::move(job)] {
            g_listDecodeStarted = true;
            while (!g_listDecodeReleased)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            job();
        });
    });
    // Started as the app's own refreshes are: nobody awaits it.
    detach(model->refreshWorkspaces(), "refresh at quit");
    ASSERT_TRUE(test::spinUntil([] { return g_listDecodeStarted.load(); }));

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    model.reset();
    api.reset();
    // It finishes after the last turn of the event loop, while the application object goes.
    g_listDecodeReleased = true;
}

// Quitting while the lists decode leaves nothing behind: the decode's result is never
// applied, and the refresh waiting for it ends, so the leak checker finds nothing.
TEST(ListDecodeQuit, QuitWhileAListDecodeRuns) {
    if (!test::kLeakChecked)
        GTEST_SKIP() << "needs the sanitizer build";
    if (qEnvironmentVariableIsSet(kListDecodeChildVariable))
        GTEST_SKIP() << "the child runs only its own part";
    test::expectCleanChildRun(kListDecodeChildVariable,
                              "ListDecodeQuitChild.QuitWhileTheListsDecode");
}

}  // namespace
}  // namespace varnu
