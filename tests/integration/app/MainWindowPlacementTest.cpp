// The main window opens where the person left it: maximised again after a restart when it
// was maximised, at the size it had when it was not.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "app/ui/MainWindow.h"
#include "app/ui/RootScreens.h"
#include "support/DevServerFixture.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

class MainWindowPlacementTest : public test::SignedInFixture {
protected:
    // One start of the app: its services over the settings file, and its main window.
    std::unique_ptr<MainWindow> start() {
        window.reset();
        services.reset();
        makeServices();
        return std::make_unique<MainWindow>(services->context(), RootScreens::defaults(*services));
    }
    void TearDown() override {
        window.reset();
        SignedInFixture::TearDown();
    }
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowPlacementTest, TheWindowComesBackAsItWasLeftAfterARestart) {
    window = start();
    window->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isMaximized());
    window->close();

    window = start();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isMaximized());

    // Put back to a size of the person's choosing.
    window->showNormal();
    window->resize(1000, 650);
    QCoreApplication::processEvents();
    window->close();
    window = start();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->size(), QSize(1000, 650));
}

}  // namespace
}  // namespace varnu
