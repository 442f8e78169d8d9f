#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RootView.h"
#include "app/ui/WorkspaceListView.h"
#include "design/ui/FocusRing.h"
#include "design/ui/SheetHost.h"
#include "devserver/DemoState.h"
#include "features/session_controls/ui/SessionCommandDialogs.h"
#include "features/session_controls/ui/SessionConfirmationSheet.h"
#include "features/shell/ui/SidebarListView.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

// The app driven with the keyboard alone, against the development control plane: every key
// goes to the widget that has the focus, and the focus owner is checked after each step.
class KeyboardWalkTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        Endpoints::setApiBaseForTesting(base());
        settings = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        services = std::make_unique<AppServices>(AppServices::System{*settings, clock, secrets});
        // The real main window: its menu bar carries the session commands' keys. It boots
        // the session itself.
        window =
            std::make_unique<MainWindow>(services->context(), RootScreens::defaults(*services));
        root = window->rootView();
        window->resize(1100, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
        FocusRing::install();
        ASSERT_TRUE(test::spinUntil([&] { return root->route() != RootRoute::Launching; }));
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        services.reset();
        DevServerFixture::TearDown();
    }

    static QWidget* focus() { return QApplication::focusWidget(); }
    // Sends a key to whoever has the focus, as the keyboard would.
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = focus();
        ASSERT_NE(target, nullptr) << "no focus owner for the key";
        QTest::keyClick(target, k, mods);
        QCoreApplication::processEvents();
    }
    static void type(const QString& text) {
        ASSERT_NE(focus(), nullptr);
        QTest::keyClicks(focus(), text);
    }
    // The named widget the focus owner is or lies in.
    static QString focusedName() {
        for (QWidget* w = focus(); w; w = w->parentWidget()) {
            if (!w->objectName().isEmpty() && w->objectName() != QLatin1String("input"))
                return w->objectName();
        }
        return {};
    }
    // Presses Tab until `done`, at most `limit` times.
    template <typename Done>
    bool tabUntil(Done done, int limit = 40) {
        for (int i = 0; i < limit && !done(); ++i)
            QTest::keyClick(focus() ? focus() : root, Qt::Key_Tab);
        return done();
    }
    // Each focus owner shows the design system's ring, unless it marks focus its own way.
    static void expectRing() {
        QWidget* owner = focus();
        ASSERT_NE(owner, nullptr);
        if (owner->property(FocusRing::kNoRingProperty).toBool())
            return;
        ASSERT_NE(FocusRing::current(), nullptr) << focusedName().toStdString();
        EXPECT_EQ(FocusRing::current()->target(), FocusRing::ringTarget(owner));
        EXPECT_TRUE(FocusRing::current()->isVisible());
    }

    QTemporaryDir dir;
    test::ManualClock clock;
    MemorySecretStore secrets;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> window;
    RootView* root = nullptr;
};

TEST_F(KeyboardWalkTest, SignInOpenAWorkspaceCancelASheetAndSwitchTabs) {
    // Signing in: the e-mail field has the focus on arrival, Tab goes to the password.
    ASSERT_EQ(root->route(), RootRoute::SignedOut);
    EXPECT_EQ(focusedName(), "email");
    expectRing();
    type(QString(dev::DemoState::kDemoEmail));
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "password");
    expectRing();
    type(QString(dev::DemoState::kDemoPassword));
    key(Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return root->route() == RootRoute::WorkspaceList; }));
    auto* shell = root->findChild<WorkspaceListView*>();
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return services->model().hasLoadedWorkspaces(); }));
    QCoreApplication::processEvents();

    // Opening a workspace: Tab reaches the sidebar's list, the arrows a workspace row,
    // Return opens it.
    auto* list = shell->findChild<SidebarListView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(tabUntil([&] { return focus() == list; })) << focusedName().toStdString();
    for (int i = 0; i < 20 && (list->current() < 0 || list->list().items[list->current()].kind !=
                                                          SidebarItem::Kind::workspaceRow);
         ++i)
        key(Qt::Key_Down);
    ASSERT_GE(list->current(), 0);
    const Workspace* chosen = list->list().items[list->current()].workspace;
    ASSERT_NE(chosen, nullptr);
    const QString workspaceId = chosen->id;
    key(Qt::Key_Return);
    EXPECT_EQ(shell->tabs().active(), VarnuTab::workspace(workspaceId));
    // The workspace's terminal takes the typing at once.
    EXPECT_EQ(focusedName(), "terminalView");

    // A sheet: Stop session's confirmation takes the focus inside, Escape cancels it and
    // hands the focus back.
    key(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    SessionConfirmationSheet* sheet = shell->commandDialogs()->sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_NE(focus(), nullptr);
    EXPECT_TRUE(sheet->isAncestorOf(focus())) << focusedName().toStdString();
    EXPECT_EQ(focus()->objectName(), "sessionConfirmationCancel");
    expectRing();
    key(Qt::Key_Tab);
    EXPECT_TRUE(sheet->isAncestorOf(focus())) << "Tab stays inside the sheet";
    key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->commandDialogs()->sheet(), nullptr);
    EXPECT_FALSE(services->sessionControls().confirmation());
    EXPECT_EQ(focusedName(), "terminalView") << "the focus is back where it was";

    // Switching tabs: back to the dashboard and forward to the workspace again.
    key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shell->tabs().active(), VarnuTab::overview());
    auto focusShown = [&] {
        return focus() && focus()->isVisible() && shell->isAncestorOf(focus());
    };
    EXPECT_TRUE(focusShown()) << focusedName().toStdString();
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(shell->tabs().active(), VarnuTab::workspace(workspaceId));
    EXPECT_TRUE(focusShown()) << focusedName().toStdString();
    services->sessions().detachAll();
}

}  // namespace
}  // namespace varnu
