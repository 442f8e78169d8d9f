// Every popup of the shell as assistive technology finds it: reached from the application
// like its windows, with its items, each pressed through its face as a click presses it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/AppServices.h"
#include "app/ui/TitleStrip.h"
#include "app/ui/WorkspaceListView.h"
#include "devserver/DemoState.h"
#include "features/settings/SettingsSelection.h"
#include "features/settings/SettingsTab.h"
#include "features/settings/ui/SettingsDetail.h"
#include "features/shell/TabsModel.h"
#include "features/team/ui/TeamMemberList.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "features/workspace/ui/WorkspaceHeader.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"
#include "support/TeamSeed.h"

namespace varnu {
namespace {

using test::spinUntil;

// Signs in, shows a real shell window and lets each test open one popup, look an item up by name
// through the application's accessible tree and press it there. The helpers build on each other:
// itemInAPopup walks the application's children and hands each popup to find, press acts on what
// came back, and popupOpen tells from the widgets themselves whether something is still up.
class PopupAccessibilityTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        // Seeded before the services boot, so that whatever they load from the server already has
        // the team in it.
        test::seedTeamGallery(*server);
        bootServices();
        showShell(QSize(1200, 800));
        QApplication::setActiveWindow(shell.get());
    }

    // The open popup the application lists whose accessible tree holds an item so named.
    static QAccessibleInterface* itemInAPopup(const QString& name) {
        // The search starts at the application object and not at the widget, because a popup that
        // can't be reached from there would go unnoticed by a tool even if it shows on screen.
        QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
        if (!app)
            return nullptr;
        for (int i = 0; i < app->childCount(); ++i) {
            QAccessibleInterface* popup = app->child(i);
            if (!popup || popup->role() != QAccessible::PopupMenu)
                continue;
            // The tree has to agree in both directions: a child handed out at i must give i back
            // when asked for its index. A mismatch fails the test but the search goes on.
            EXPECT_EQ(app->indexOfChild(popup), i);
            if (QAccessibleInterface* item = find(popup, name))
                return item;
        }
        return nullptr;
    }
    // Depth first, the node itself before its children. The root is depth 0 and nodes down to
    // depth 12 are looked at, which also ends the walk if a tree loops back on itself.
    static QAccessibleInterface* find(QAccessibleInterface* node, const QString& name,
                                      int depth = 0) {
        if (!node || depth > 12)
            return nullptr;
        // The name alone is not enough: a plain label with the same text has no action interface
        // and is passed over, so press can use the result without checking for one.
        if (node->text(QAccessible::Name) == name && node->actionInterface())
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* found = find(node->child(i), name, depth + 1))
                return found;
        return nullptr;
    }
    // A failed assertion here leaves only this helper, not the test that called it, so the tests
    // assert on the item themselves before they press it.
    static void press(QAccessibleInterface* item) {
        ASSERT_NE(item, nullptr);
        const QStringList actions = item->actionInterface()->actionNames();
        ASSERT_TRUE(actions.contains(QAccessibleActionInterface::pressAction()))
            << actions.join(", ").toStdString();
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    static bool popupOpen() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowType() == Qt::Popup && w->isVisible())
                return true;
        return false;
    }
    WorkspaceDetail* openWorkspace() {
        shell->tabs().openWorkspace(QString::fromLatin1(dev::DemoState::kDemoWorkspaceId));
        // Pages replaced by the switch may be waiting for deletion; they are deleted now, so a
        // later search by object name can't meet a leftover.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return qobject_cast<WorkspaceDetail*>(shell->page());
    }
};

TEST_F(PopupAccessibilityTest, TheAttachMenuIsFoundAndItsItemPressed) {
    WorkspaceDetail* page = openWorkspace();
    ASSERT_NE(page, nullptr);
    auto* attach = page->header()->findChild<QAbstractButton*>("attachFilesButton");
    ASSERT_TRUE(attach && attach->isVisible());
    attach->click();
    ASSERT_TRUE(spinUntil([] { return popupOpen(); }));
    QAccessibleInterface* browse = itemInAPopup("Browse files on the host…");
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->role(), QAccessible::MenuItem);
    // A tool needs a place on screen to point at, so an item with an empty rectangle would count
    // as not shown.
    EXPECT_FALSE(browse->rect().isEmpty());
    press(browse);
    // As a click: the menu closes and the host's folders come up.
    EXPECT_TRUE(spinUntil([] { return !popupOpen(); }));
    EXPECT_TRUE(spinUntil([&] {
        auto* browser = shell->findChild<QWidget*>("hostFileBrowser");
        return browser && browser->isVisible();
    })) << "the host's folder browser";
}

TEST_F(PopupAccessibilityTest, TheReadersPopoverIsFoundAndItsButtonPressed) {
    WorkspaceDetail* page = openWorkspace();
    ASSERT_NE(page, nullptr);
    auto* share = page->header()->findChild<QAbstractButton*>("shareControl");
    ASSERT_TRUE(share && share->isVisible());
    QAccessible::queryAccessibleInterface(share)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(spinUntil([] { return popupOpen(); }));
    QAccessibleInterface* someone = itemInAPopup("Share with someone…");
    ASSERT_NE(someone, nullptr);
    EXPECT_EQ(someone->role(), QAccessible::Button);
    // Climbs from the button to the popup around it, to check that the popup itself has a name to
    // announce. Without such an ancestor the loop ends on null and the assertion below stops the
    // test.
    QAccessibleInterface* popup = someone;
    while (popup && popup->role() != QAccessible::PopupMenu)
        popup = popup->parent();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->text(QAccessible::Name), "Reading this conversation");
    press(someone);
    EXPECT_TRUE(spinUntil([] { return !popupOpen(); }));
}

TEST_F(PopupAccessibilityTest, TheAccountMenuIsFoundAndItsItemPressed) {
    QToolButton* account = shell->titleStrip()->accountButton();
    ASSERT_TRUE(account && account->isVisible());
    bool found = false;
    // The button's menu runs while it is up; the tool works inside it.
    QTimer::singleShot(0, shell.get(), [&] {
        // Runs in the menu's own event loop. If the item is missing the menu must still be closed
        // here, or showMenu would never return and the test would hang instead of failing.
        QAccessibleInterface* settings = itemInAPopup("Settings…");
        found = settings != nullptr;
        if (settings)
            press(settings);
        else if (QMenu* menu = shell->titleStrip()->accountMenu())
            menu->close();
    });
    // Blocks until the menu closes, which is why the lookup was queued beforehand and why the
    // checks below need no wait for the popup.
    account->showMenu();
    EXPECT_TRUE(found);
    EXPECT_TRUE(spinUntil([&] { return shell->tabs().active() == VarnuTab::settings(); }));
    EXPECT_FALSE(popupOpen());
}

TEST_F(PopupAccessibilityTest, AMembersMenuIsFoundAndItsItemPressed) {
    shell->openSettings(SettingsTab::team);
    // The first member whose row has an actions control, pressed through its accessible face.
    QAccessibleInterface* button = nullptr;
    // The members arrive from the server some time after the tab opens, so the lookup is repeated
    // until a row has a child. Rows without one are skipped, and the first match ends the loop.
    ASSERT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* list = shell->findChild<TeamMemberList*>("teamMemberList");
        if (!list || !list->isVisible())
            return false;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
        for (int row = 0; face && row < face->childCount() && !button; ++row)
            if (face->child(row)->childCount() > 0)
                button = face->child(row)->child(0);
        return button != nullptr;
    }));
    const QString help = button->text(QAccessible::Name);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(spinUntil([] { return popupOpen(); })) << help.toStdString();
    // The first thing the menu offers for that member (a change of role).
    auto* menu = shell->findChild<QMenu*>("memberActions");
    ASSERT_TRUE(menu && !menu->actions().isEmpty());
    // The action's text may mark its shortcut letter with an ampersand, which the accessible name
    // leaves out: "Make &admin" would be looked up as "Make admin".
    const QString first = QString(menu->actions().front()->text()).remove(u'&');
    QAccessibleInterface* admin = itemInAPopup(first);
    ASSERT_NE(admin, nullptr) << first.toStdString();
    // Taken just before the press, so requests made while loading don't count: with 5 entries
    // logged by now, the search below starts at index 5.
    const int before = server->log().size();
    press(admin);
    EXPECT_TRUE(spinUntil([] { return !popupOpen(); }));
    // Any writing request will do, since the first item depends on the member; a GET that merely
    // reloads the list does not pass.
    EXPECT_TRUE(spinUntil([&] {
        for (qsizetype i = before; i < server->log().size(); ++i)
            if (server->log()[i].startsWith("PATCH") || server->log()[i].startsWith("PUT") ||
                server->log()[i].startsWith("POST"))
                return true;
        return false;
    })) << server->log().join(", ").toStdString();
}

}  // namespace
}  // namespace varnu
