/*
 * Drives the workspace actions popover as a user would: opens it at an anchor, finds rows by
 * object name, clicks or types, then looks at the model, the callbacks and the popover itself.
 * Commands land in the shared model, while rename, refresh and report append to the events list in
 * the order they run. A closed popover deletes itself later through the event queue, so the tests
 * hold it in a QPointer and flush that queue before opening another. Answers to commands come when
 * a test advances the clock.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "core/features/session_controls/SessionFixtures.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "features/session_controls/ui/WorkspaceActionsMenu.h"
#include "support/FakeNotificationSubscriptions.h"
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

class WorkspaceActionsMenuTest : public test::SessionControlsFixture<> {
protected:
    // Needed before any popover is built, since row heights and line wrapping depend on the font
    // in use.
    void SetUp() override { VarnuFont::registerBundledFonts(); }
    void TearDown() override {
        // Goes before the base's teardown, while the model the popover uses is still whole. If the
        // popover has already deleted itself the pointer is null and this does nothing.
        delete menu.data();
        SessionControlsFixture::TearDown();
    }

    // Hides the fixture's function of the same name and fixes the origin to pane, which the phase
    // checks below rely on even for popovers opened as from the sidebar.
    SessionCommandTarget target(S status) {
        SessionCommandTarget t = SessionControlsFixture::target(status, O::pane);
        t.notifications = &subs;
        t.onRename = [this] { events << "rename"; };
        return t;
    }
    // A popover as the workspace page opens it (both callbacks) or a sidebar row does.
    WorkspaceActionsMenu& open(S status, bool fromPage) {
        // Left empty for a sidebar row; the popover then has no Refresh viewport or Report a
        // problem row.
        std::function<void()> refresh, report;
        if (fromPage) {
            refresh = [this] { events << "refresh"; };
            report = [this] { events << "report"; };
        }
        // Assigning a QPointer does not delete what it pointed to. A test that opens a second
        // popover must first close the earlier one and call flushDeletes.
        menu = new WorkspaceActionsMenu(target(status), fromPage, refresh, report, nullptr, clock);
        menu->popUpBelow(QRect(100, 100, 24, 24));
        QApplication::processEvents();
        return *menu;
    }
    // Gives null when the popover has no such row, and tests use that to show a row is missing.
    // The name is the fixed object name, not the label: "kill" also finds the row that reads
    // Remove from list.
    QAbstractButton* row(const QString& name) {
        return menu->findChild<QAbstractButton*>(QStringLiteral("workspaceAction.") + name);
    }
    // Turns the popover into a list of labels in child order. A divider becomes a dash, and a
    // disabled row gets a suffix, so a Resume that cannot run reads "Resume (off)". Other direct
    // children are left out.
    QStringList shape() {
        QStringList out;
        for (QWidget* w : menu->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->objectName() == QLatin1String("workspaceAction.divider"))
                out << QStringLiteral("—");
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                out << button->accessibleName() + (button->isEnabled() ? "" : " (off)");
        }
        return out;
    }
    // processEvents does not carry out deleteLater outside a running event loop, so the deferred
    // deletes have to be sent by name.
    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::FakeNotificationSubscriptions subs;
    QStringList events;
    // Turns null once the popover is deleted, which is how a test can see that it deleted itself.
    QPointer<WorkspaceActionsMenu> menu;
};

TEST_F(WorkspaceActionsMenuTest, ALiveWorkspaceOnItsPageListsEveryRow) {
    open(S::running, true);
    EXPECT_EQ(shape(), QStringList({"Rename", "Notify me", "—", "Refresh viewport", "—",
                                    "Resume (off)", "—", "Restart", "Stop", "—", "Kill",
                                    "Delete (off)", "—", "Report a problem"}));
    EXPECT_EQ(menu->width(), WorkspaceActionsMenu::kWidth);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(row("kill")->accessibleDescription(), "Force remove no matter what");
    EXPECT_EQ(row("delete")->accessibleDescription(),
              "This session is still live, so a plain delete is refused. Use Kill to stop it and "
              "remove it in one step.");
    // Rows fill the width inside the padding, and the popover holds them all.
    for (QAbstractButton* b : menu->findChildren<QAbstractButton*>()) {
        // Four pixels of padding on either side: a row starts at 4 and is 8 narrower than the
        // popover.
        EXPECT_EQ(b->geometry().left(), 4);
        EXPECT_EQ(b->width(), WorkspaceActionsMenu::kWidth - 8);
        EXPECT_LE(b->geometry().bottom(), menu->height() - 4);
        EXPECT_FALSE(b->accessibleDescription().isEmpty()) << b->objectName().toStdString();
    }
}

TEST_F(WorkspaceActionsMenuTest, AnEndedWorkspaceFromTheSidebarOffersRemoveFromList) {
    open(S::completed, false);
    EXPECT_EQ(shape(), QStringList({"Rename", "Notify me", "—", "Resume (off)", "—", "Restart",
                                    "Stop (off)", "—", "Remove from list", "Delete"}));
    // For an ended workspace the same row changes its label and its promise: it leaves the folder
    // alone, where a live one is force removed.
    EXPECT_EQ(row("kill")->accessibleDescription(),
              "The folder on the host stays exactly as it is");
    EXPECT_FALSE(row("refreshViewport"));
    EXPECT_FALSE(row("reportProblem"));
}

TEST_F(WorkspaceActionsMenuTest, CommandRowsDisableWhileAnyCommandRunsAndComeBack) {
    open(S::failed, true);
    ASSERT_TRUE(row("resume")->isEnabled());
    SessionContext other = sessionContext(S::failed);
    other.workspace.id = "other";
    // The command belongs to another workspace, yet it blocks this one's command rows, because the
    // model runs one command at a time.
    model.request(C::resume, other, false, O::sidebar);
    for (const char* name : {"resume", "kill", "delete"})
        EXPECT_FALSE(row(name)->isEnabled()) << name;
    for (const char* name : {"rename", "notifications", "refreshViewport", "reportProblem"})
        EXPECT_TRUE(row(name)->isEnabled()) << name;
    // A row that is off only because something is running keeps its usual description and does not
    // give a reason.
    EXPECT_EQ(row("delete")->accessibleDescription(), "Remove a finished workspace from Varnu");
    // The answer arrives and the open popover updates its rows without being opened again.
    clock.advance(2s);
    EXPECT_TRUE(row("resume")->isEnabled());
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(WorkspaceActionsMenuTest, AClickOnACommandClosesThePopoverThenRequestsIt) {
    open(S::failed, true);
    // Stays empty until the first running phase is seen, so the test can tell "never requested"
    // from "requested while visible".
    std::optional<bool> visibleAtRequest;
    // The signal fires inside the click, which is the one moment that shows whether closing came
    // before the request; after the click both have happened.
    QObject::connect(&model, &SessionControlsModel::phaseChanged, &model, [&] {
        if (model.phase().isRunning() && !visibleAtRequest)
            visibleAtRequest = menu && menu->isVisible();
    });
    QTest::mouseClick(row("resume"), Qt::LeftButton);
    ASSERT_TRUE(visibleAtRequest.has_value());
    EXPECT_FALSE(*visibleAtRequest);
    EXPECT_EQ(model.phase(), SessionControlsModel::Phase::running(C::resume, "w1", O::pane));
    // Closing only queues the deletion; the pointer turns null when the queue is flushed.
    flushDeletes();
    EXPECT_FALSE(menu) << "the popover deletes itself once closed";
    clock.advance(2s);
    // Compares the whole list, so a second request from the same click would fail here.
    EXPECT_EQ(calls->sent, QStringList{"resume w1 light"});
}

TEST_F(WorkspaceActionsMenuTest, DisabledRowsIgnoreClicksAndTheCallbacksRunAfterClosing) {
    open(S::running, true);
    // Delete is off for a running workspace. The click must neither reach the model nor close the
    // popover.
    QTest::mouseClick(row("delete"), Qt::LeftButton);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(model.phase().isRunning());
    QTest::mouseClick(row("refreshViewport"), Qt::LeftButton);
    // The event is recorded during the click itself, with no need for the clock to move.
    EXPECT_EQ(events, QStringList{"refresh"});
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(WorkspaceActionsMenuTest, TheNotificationRowFlipsInPlaceAndStaysOpen) {
    open(S::running, true);
    QTest::mouseClick(row("notifications"), Qt::LeftButton);
    EXPECT_EQ(subs.asked, QStringList{"w1 on"});
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    // The label flips at once, before any answer, and the row stays off until the change is
    // settled so it cannot be asked for twice.
    EXPECT_EQ(row("notifications")->accessibleName(), "Mute notifications");
    EXPECT_FALSE(row("notifications")->isEnabled());

    // The change fails: the label returns once the popover looks again.
    subs.finish("w1", false);
    // The popover looks at the subscriptions again as the clock moves; finish on its own is not
    // enough to bring the label back.
    clock.advance(1s);
    EXPECT_EQ(row("notifications")->accessibleName(), "Notify me");
    EXPECT_TRUE(row("notifications")->isEnabled());
}

TEST_F(WorkspaceActionsMenuTest, KeyboardMovesOverEnabledRowsActivatesAndCloses) {
    open(S::running, false);
    // Down from nowhere lands on Rename; Up wraps to Kill (Delete cannot run).
    QTest::keyClick(menu, Qt::Key_Up);
    // The first Up lands on Kill, the last row that can run, and this one moves to Stop just above
    // it. Return therefore asks for terminate, not kill.
    QTest::keyClick(menu, Qt::Key_Up);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(model.confirmation().has_value());
    EXPECT_EQ(model.confirmation()->command, C::terminate);
    EXPECT_FALSE(menu->isVisible());
    flushDeletes();
    // Clears the pending confirmation so the next popover starts from a model with nothing
    // waiting.
    model.cancelConfirmation();

    open(S::running, false);
    QTest::keyClick(menu, Qt::Key_Down);
    // Space activates the highlighted row just as Return does; one Down from nowhere has put the
    // highlight on Rename.
    QTest::keyClick(menu, Qt::Key_Space);
    EXPECT_EQ(events, QStringList{"rename"});
    flushDeletes();

    open(S::running, false);
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    // The one entry is left from the earlier popover, so Escape has run nothing.
    EXPECT_TRUE(events == QStringList{"rename"});
}

TEST_F(WorkspaceActionsMenuTest, ALongReasonWrapsWholeInsideTheWidth) {
    SessionCommandTarget t = target(S::failed);
    t.context.host->status = "offline";
    menu = new WorkspaceActionsMenu(t, false, {}, {}, nullptr, clock);
    menu->popUpBelow(QRect(100, 100, 24, 24));
    QAbstractButton* resume = row("resume");
    ASSERT_FALSE(resume->isEnabled());
    EXPECT_TRUE(resume->accessibleDescription().startsWith("devbox.lan is offline"));
    // Integer arithmetic for one and a half times a one-line row: if Rename were 30 px high,
    // Resume would have to be more than 45.
    EXPECT_GT(resume->height(), 3 * row("rename")->height() / 2) << "the reason takes lines";
    EXPECT_EQ(menu->width(), WorkspaceActionsMenu::kWidth);
}

TEST_F(WorkspaceActionsMenuTest, StaysOnScreenBelowOrAboveTheAnchor) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    open(S::running, true);
    menu->popUpBelow(QRect(screen.left() + 40, screen.top() + 20, 24, 24));
    // The anchor starts 20 px below the screen's top and is 24 high; with a gap of 4 the popover
    // begins 48 px down.
    EXPECT_EQ(menu->geometry().top(), screen.top() + 20 + 24 + 4);
    EXPECT_EQ(menu->geometry().left(), screen.left() + 40);

    // Leaves a few pixels below the anchor, which also runs past the right edge, so the popover
    // has to go above and shift left.
    const QRect low(screen.right() - 10, screen.bottom() - 30, 24, 24);
    menu->popUpBelow(low);
    EXPECT_LE(menu->geometry().bottom(), low.top());
    EXPECT_LE(menu->geometry().right(), screen.right());
    EXPECT_TRUE(screen.contains(menu->geometry()));
}

// Opened from a control near the edge of a narrow window, the popover moves in to stay inside
// that window, even though the screen beside it has room.
TEST_F(WorkspaceActionsMenuTest, StaysInsideItsWindowNearTheWindowsEdge) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(screen.left() + 50, screen.top() + 10, WorkspaceActionsMenu::kWidth + 60,
                       screen.height() - 40);
    window.show();
    // The window is the parent and deletes the popover when the test returns. The QPointer is then
    // null by the time TearDown runs.
    menu = new WorkspaceActionsMenu(
        target(S::running), true, [] {}, [] {}, &window, clock);
    const QRect frame = window.frameGeometry();
    // Only 40 px from the frame's right side, so a popover starting at the anchor's left edge
    // would stick out of the window.
    const QRect anchor(frame.right() - 40, frame.top() + 30, 24, 24);
    ASSERT_GT(screen.right() - anchor.left(), WorkspaceActionsMenu::kWidth + 40)
        << "the screen has room beside, so only the window can move it";
    ASSERT_LT(menu->sizeHint().height(), frame.height() - 60) << "it fits in the window";
    menu->popUpBelow(anchor);
    QApplication::processEvents();
    // QRect::bottom is the last row inside the rectangle, so 1 is added to reach the edge. An
    // anchor from 30, 24 high, has bottom 53, and the popover starts at 58.
    EXPECT_EQ(menu->geometry().top(), anchor.bottom() + 1 + 4) << "still below its anchor";
    EXPECT_TRUE(frame.contains(menu->geometry())) << "inside the window it belongs to";
}

TEST_F(WorkspaceActionsMenuTest, ANewerTargetShowsAtOnceKeepingTheRows) {
    open(S::running, false);
    ASSERT_EQ(row("kill")->accessibleName(), "Kill");
    ASSERT_FALSE(row("resume")->isEnabled());
    // Updates the open popover: labels and enabled states follow the new status, and a click
    // afterwards acts on the new target.
    menu->setTarget(target(S::failed));
    EXPECT_EQ(row("kill")->accessibleName(), "Remove from list");
    EXPECT_TRUE(row("resume")->isEnabled());
    QTest::mouseClick(row("resume"), Qt::LeftButton);
    EXPECT_EQ(model.phase(), SessionControlsModel::Phase::running(C::resume, "w1", O::pane));
}

TEST_F(WorkspaceActionsMenuTest, RecoloursWithTheTheme) {
    test::ScopedTheme themed(false);
    open(S::running, false);
    // A point within the 4 px padding, so it shows the popover's own background and no row.
    const auto corner = [this] { return menu->grab().toImage().pixelColor(2, 2); };
    EXPECT_EQ(corner(), Palette::light().bgElev);
    themed.appearance.setDark(true);
    QApplication::processEvents();
    EXPECT_EQ(corner(), Palette::dark().bgElev);
}

TEST_F(WorkspaceActionsMenuTest, OnlyAnEnabledRowUnderThePointerTakesTheHoverFill) {
    test::ScopedTheme themed(false);
    open(S::running, false);
    // Sends the enter or leave event straight to the row, so the result does not depend on where
    // the real pointer is.
    const auto hover = [](QAbstractButton* b, bool in) {
        if (in) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(b, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(b, &leave);
        }
    };
    // A point inside the row's rounded rectangle where nothing is drawn but the fill.
    const auto fill = [](QAbstractButton* b) {
        return b->grab().toImage().pixelColor(b->width() - 4, b->height() / 2);
    };
    // The fill is translucent: compare each row with itself at rest.
    const QColor rest = fill(row("kill"));
    const QColor deleteRest = fill(row("delete"));
    hover(row("kill"), true);
    EXPECT_NE(fill(row("kill")), rest);
    hover(row("kill"), false);
    EXPECT_EQ(fill(row("kill")), rest);
    hover(row("delete"), true);
    // A disabled row takes the same enter event but must keep its resting colour.
    EXPECT_EQ(fill(row("delete")), deleteRest);
    // The keyboard highlight looks the same and skips the disabled row.
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_NE(fill(row("kill")), rest);
}

}  // namespace
}  // namespace varnu
