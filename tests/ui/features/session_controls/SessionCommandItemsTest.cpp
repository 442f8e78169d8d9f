/*
 * Fills a plain QMenu with the session commands for a target and checks the actions that come out:
 * order, separators, tooltips, icons and shortcuts. The actions stay tied to the model after
 * filling, so triggering one starts a request and a change of phase enables or disables them in
 * place. Actions are looked up by object name, which makes those names part of what is tested.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "core/features/session_controls/SessionFixtures.h"
#include "features/session_controls/ui/SessionCommandItems.h"
#include "support/FakeSessionCommandCalls.h"
#include "support/SessionControlsFixture.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::sessionContext;
using C = SessionCommand;
using O = SessionCommandOrigin;
using S = WorkspaceStatus;

class SessionCommandItemsMenuTest : public test::SessionControlsFixture<> {
protected:
    // Hides the fixture's two-argument target() and fixes the origin to the sidebar, the surface
    // that the phase check below expects.
    SessionCommandTarget target(S status) {
        return SessionControlsFixture::target(status, O::sidebar);
    }
    // Null when no action has this name. Callers that go on to use the result without a check rely
    // on the item being in the menu.
    QAction* action(QMenu& menu, const QString& name) {
        for (QAction* a : menu.actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
};

TEST_F(SessionCommandItemsMenuTest, FillsTheMenuInOrderWithTooltipsAndSymbols) {
    QMenu menu;
    SessionCommandItems::fill(menu, target(S::failed), false, clock);
    // Filling again replaces the content.
    SessionCommandItems::fill(menu, target(S::failed), false, clock);
    EXPECT_TRUE(menu.toolTipsVisible());
    // Separators are written as "|", so one list comparison covers order, texts and grouping, and
    // a second set of items from the repeated fill would show up as well.
    QStringList shape;
    for (QAction* a : menu.actions())
        shape << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(shape, QStringList({"Rename…", "Notify me", "|", "Resume", "|", "Restart", "Stop",
                                  "|", "Kill", "Delete"}));
    // Stop does not apply to a failed session, yet it stays in the menu, disabled, with the reason
    // as its tooltip.
    QAction* stop = action(menu, "sessionItem.terminate");
    ASSERT_TRUE(stop);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(stop->toolTip(), "This session has already ended. Delete it to clear the row.");
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
            EXPECT_TRUE(a->shortcut().isEmpty());
        }
}

TEST_F(SessionCommandItemsMenuTest, ShortcutsShowWhereAsked) {
    QMenu menu;
    // The third argument asks for shortcuts. Even then Resume shows none, as it has no key.
    SessionCommandItems::fill(menu, target(S::running), true, clock);
    EXPECT_EQ(action(menu, "sessionItem.restart")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    EXPECT_TRUE(action(menu, "sessionItem.resume")->shortcut().isEmpty());
}

TEST_F(SessionCommandItemsMenuTest, ItemsFollowTheModelAndTriggerRequests) {
    QMenu menu;
    SessionCommandItems::fill(menu, target(S::failed), false, clock);
    QAction* resume = action(menu, "sessionItem.resume");
    QAction* del = action(menu, "sessionItem.delete");
    ASSERT_TRUE(resume && del);
    EXPECT_TRUE(resume->isEnabled());

    // Resume runs at once without a confirmation, whereas Delete further down only opens one.
    resume->trigger();
    EXPECT_EQ(model.phase(), SessionControlsModel::Phase::running(C::resume, "w1", O::sidebar));
    EXPECT_FALSE(del->isEnabled()) << "a command in flight disables every command";

    clock.advance(2s);
    // The same QAction is enabled again once the resume has finished, without another fill().
    EXPECT_TRUE(del->isEnabled());
    del->trigger();
    ASSERT_TRUE(model.confirmation());
    EXPECT_EQ(model.confirmation()->command, C::del);
}

}  // namespace
}  // namespace varnu
