/*
 * Drives a real SessionCommandDialogs over a plain window and checks that the sheet on screen
 * follows the model's pending confirmation. A request sets the confirmation, a sheet opens inside
 * the window, and a button or Escape clears both again. What an answer led to is read from the
 * model's phase and from the calls the fake records, the latter once the fixture's clock has been
 * advanced. The sheet is reached through shownSheet(), which lets pending events and deletions run
 * first, so a pointer taken before a click may be stale after it.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWindow>
#include <memory>

#include "core/features/session_controls/SessionFixtures.h"
#include "design/Theme.h"
#include "design/ui/SheetHost.h"
#include "features/session_controls/SessionControlsModel.h"
#include "features/session_controls/ui/SessionCommandDialogs.h"
#include "features/session_controls/ui/SessionConfirmationSheet.h"
#include "support/FakeSessionCommandCalls.h"
#include "support/ScopedTheme.h"
#include "support/SessionControlsFixture.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::sessionContext;
using C = SessionCommand;
using O = SessionCommandOrigin;
using S = WorkspaceStatus;

// `dialogs` is built from the inherited model and the address of `window`, so `window` has to be
// declared before it. Members are destroyed in reverse, which also takes the dialogs down while
// their window still exists.
class SessionCommandDialogsTest : public test::SessionControlsFixture<> {
protected:
    void SetUp() override {
        window.resize(800, 600);
        window.show();
    }
    void TearDown() override {
        SessionControlsFixture::TearDown();
        // processEvents() leaves deleteLater() deletions pending when no event loop runs, so they
        // are sent by hand here, while `window` and `dialogs` are still alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Null means either that there is no sheet or that it is hidden. Deferred deletions are
    // flushed before the sheet is asked for, so an answered sheet is really gone and
    // findChildren() on the window cannot count it.
    SessionConfirmationSheet* shownSheet() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SessionConfirmationSheet* sheet = dialogs.sheet();
        return sheet && sheet->isVisible() ? sheet : nullptr;
    }
    // Clicks the button with this object name in the sheet on show. A failed ASSERT returns from
    // this helper alone; the calling test carries on with its next line.
    void click(const char* name) {
        SessionConfirmationSheet* sheet = shownSheet();
        ASSERT_TRUE(sheet);
        auto* button = sheet->findChild<QAbstractButton*>(name);
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QWidget window;
    SessionCommandDialogs dialogs{model, &window};
};

TEST_F(SessionCommandDialogsTest, APendingConfirmationOpensTheSheetAndCancelClearsIt) {
    EXPECT_FALSE(shownSheet());
    model.request(C::kill, sessionContext(S::running, "worktree"), false, O::sidebar);
    SessionConfirmationSheet* sheet = shownSheet();
    ASSERT_TRUE(sheet);
    // Inside the window, not a window of its own.
    EXPECT_FALSE(sheet->isWindow());
    EXPECT_EQ(sheet->window(), &window);
    EXPECT_EQ(sheet->confirmation(), *model.confirmation());

    click("sessionConfirmationCancel");
    EXPECT_FALSE(model.confirmation());
    EXPECT_FALSE(shownSheet());
    EXPECT_FALSE(model.phase().isRunning());
    // Elsewhere 2 s is enough for a confirmed command to show up in `sent`, so an empty list after
    // 5 s means that the kill was dropped and not just late.
    clock.advance(5s);
    EXPECT_TRUE(calls->sent.isEmpty());

    // Escape cancels the same way.
    model.request(C::kill, sessionContext(S::running, "worktree"), false, O::sidebar);
    ASSERT_TRUE(shownSheet());
    QTest::keyClick(shownSheet(), Qt::Key_Escape);
    EXPECT_FALSE(model.confirmation());
    EXPECT_FALSE(shownSheet());
    EXPECT_TRUE(window.findChildren<SheetHost*>().isEmpty()) << "the backdrop went with it";
}

TEST_F(SessionCommandDialogsTest, ConfirmingRunsTheCommandFromTheRequestingSurface) {
    model.request(C::kill, sessionContext(S::running, "worktree"), false, O::sidebar);
    click("sessionConfirmationKeepFiles");
    EXPECT_FALSE(shownSheet());
    EXPECT_EQ(model.phase(), SessionControlsModel::Phase::running(C::kill, "w1", O::sidebar));
    // Gives the kill time to finish, as the model still reports it as running right after the
    // click.
    clock.advance(2s);

    model.request(C::del, sessionContext(S::failed, "worktree"), false, O::pane);
    click("sessionConfirmationPrimary");
    clock.advance(2s);
    // The kill went out as a forced delete that keeps the files, because of the button chosen. The
    // primary button on the failed workspace adds neither word.
    EXPECT_EQ(calls->sent, QStringList({"delete w1 force keepFiles", "delete w1"}));
}

TEST_F(SessionCommandDialogsTest, AKeepFilesConfirmationKeepsThemOnItsPrimaryAction) {
    const SessionContext context = sessionContext(S::failed, "worktree");
    model.request(C::del, context, false, O::sidebar);
    ASSERT_TRUE(shownSheet());
    // The recovered rows swap in the keep-files variant of the same delete.
    model.setConfirmation(
        SessionConfirmation::make(C::del, context, SessionCommandIntent::keepFiles));
    SessionConfirmationSheet* sheet = shownSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->confirmation().confirmTitle, "Remove from list, keep files");
    EXPECT_FALSE(sheet->findChild<QAbstractButton*>("sessionConfirmationKeepFiles"));
    // The new variant must replace the open sheet, not stack on top of it.
    EXPECT_EQ(window.findChildren<SessionConfirmationSheet*>().size(), 1);
    click("sessionConfirmationPrimary");
    clock.advance(2s);
    // The primary button itself reports "do not keep", so keepFiles can get here only from the
    // confirmation that was swapped in.
    EXPECT_EQ(calls->sent, QStringList({"delete w1 keepFiles"}));
}

TEST_F(SessionCommandDialogsTest, ConfirmsInTheCurrentThemesAppearance) {
    // Dark for the length of this test; the restart call must carry that appearance as its last
    // word.
    test::ScopedTheme themed(true);
    model.request(C::restart, sessionContext(S::running, "direct"), false, O::pane);
    click("sessionConfirmationPrimary");
    clock.advance(2s);
    EXPECT_EQ(calls->sent, QStringList({"restart w1 dark"}));
}

TEST_F(SessionCommandDialogsTest, TheSheetGoesWithItsWindow) {
    auto other = std::make_unique<QWidget>();
    other->show();
    {
        SessionCommandDialogs overOther(model, other.get());
        model.request(C::kill, sessionContext(S::running, "direct"), false, O::pane);
        ASSERT_TRUE(overOther.sheet());
        // Destroys the window, and the sheet inside it, while the dialogs object lives on. sheet()
        // must then give null instead of a dangling pointer.
        other.reset();
        EXPECT_FALSE(overOther.sheet());
        // The fixture's own dialogs present the same model, so the request has to be withdrawn
        // before the last check can expect no sheet there.
        model.cancelConfirmation();
    }
    EXPECT_FALSE(shownSheet());
}

}  // namespace
}  // namespace varnu
