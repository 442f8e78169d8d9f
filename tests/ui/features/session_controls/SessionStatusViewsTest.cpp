/*
 * Checks which of several views on one controls model speak up, and with what words, while
 * commands run, fail and finish. A command carries its origin and its workspace: the bar answers
 * to pane commands, a status line to those of its own origin and workspace. A test makes a request
 * and reads the views while the clock stands still, then advances the clock so that the fake
 * answers and reads them again. The helpers find the views' parts by object name.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "core/features/session_controls/SessionFixtures.h"
#include "design/ui/BillingSpinner.h"
#include "features/session_controls/ui/SessionCommandStatusLine.h"
#include "features/session_controls/ui/SessionNoticeBar.h"
#include "support/FakeSessionCommandCalls.h"
#include "support/SessionControlsFixture.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::sessionContext;
using C = SessionCommand;
using O = SessionCommandOrigin;
using S = WorkspaceStatus;

// One page bar for w1 and sidebar lines for w1 and w2, as a window would hold them.
class SessionStatusViewsTest : public test::SessionControlsFixture<> {
protected:
    // Adding the views to the layout makes page their parent, so page deletes them. They are in
    // place before page is shown, so showing it would also show any view that does not keep itself
    // hidden.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&page);
        bar = new SessionNoticeBar(model, "w1");
        line = new SessionCommandStatusLine(model, "w1", O::sidebar);
        otherLine = new SessionCommandStatusLine(model, "w2", O::sidebar);
        layout->addWidget(bar);
        layout->addWidget(line);
        layout->addWidget(otherLine);
        layout->addStretch(1);
        page.resize(600, 400);
        page.show();
        QApplication::processEvents();
    }

    // Handles pending events first, so the view has caught up with the model. A hidden view gives
    // an empty string, which is how the tests state that a view is silent, whatever its label
    // still holds.
    static QString shown(SessionStatusView* view) {
        QApplication::processEvents();
        if (!view->isVisible())
            return {};
        return view->findChild<QLabel*>("sessionStatusText")->text();
    }
    // isVisible is false when any ancestor is hidden, so a part of a hidden view counts as absent.
    // No events are handled here; call shown first when the model has just changed.
    static bool has(SessionStatusView* view, const char* name) {
        auto* child = view->findChild<QWidget*>(name);
        return child && child->isVisible();
    }
    // Some commands stop at a confirmation and others start at once; this takes either to the
    // running phase. A failed assertion here leaves only this helper, not the calling test.
    void runFromPane(C command, SessionContext context) {
        model.request(command, context, false, O::pane);
        if (model.confirmation())
            model.confirm(*model.confirmation(), false, false);
        ASSERT_TRUE(model.phase().isRunning());
    }

    // A member of the derived class, so it and its views are destroyed before the fixture base
    // that holds the model.
    QWidget page;
    SessionNoticeBar* bar = nullptr;
    SessionCommandStatusLine* line = nullptr;
    SessionCommandStatusLine* otherLine = nullptr;
};

TEST_F(SessionStatusViewsTest, NothingToSayHidesEveryView) {
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(line->isVisible());
    EXPECT_FALSE(otherLine->isVisible());
    // Added to a shown page after construction, a quiet view stays hidden.
    auto* late = new SessionCommandStatusLine(model, "w1", O::overview);
    // The layout reparents the view onto a page that is already visible, a case SetUp does not
    // cover.
    page.layout()->addWidget(late);
    QApplication::processEvents();
    EXPECT_FALSE(late->isVisible());
}

TEST_F(SessionStatusViewsTest, APageCommandRunsAndFailsInThePagesBarOnly) {
    calls->failure = APIError(500, "boom", QStringLiteral("it broke"));
    runFromPane(C::restart, sessionContext(S::running));
    EXPECT_EQ(shown(bar), "Restarting…");
    EXPECT_TRUE(has(bar, "sessionStatusSpinner"));
    // While the command runs there is nothing to dismiss: the spinner is up, and the button and
    // stripe come with the failure.
    EXPECT_FALSE(has(bar, "sessionNoticeDismiss"));
    EXPECT_FALSE(has(bar, "sessionNoticeStripe"));
    EXPECT_EQ(shown(line), "");
    EXPECT_EQ(shown(otherLine), "");

    clock.advance(2s);
    const QString failed = shown(bar);
    // Just the opening is compared, so the wording after the colon can change without breaking the
    // test.
    EXPECT_TRUE(failed.startsWith("Restart was refused: ")) << failed.toStdString();
    EXPECT_TRUE(has(bar, "sessionNoticeStripe"));
    EXPECT_TRUE(has(bar, "sessionNoticeDismiss"));
    EXPECT_FALSE(has(bar, "sessionStatusSpinner"));
    EXPECT_EQ(bar->presentation().textRole, Role::Text);
    EXPECT_EQ(shown(line), "");

    auto* dismiss = bar->findChild<QAbstractButton*>("sessionNoticeDismiss");
    EXPECT_EQ(dismiss->toolTip(), "Dismiss");
    EXPECT_EQ(dismiss->accessibleName(), "Dismiss");
    // The click has to clear the notice in the model, not merely hide the bar; both are checked.
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_FALSE(model.notice());
    EXPECT_EQ(shown(bar), "");
}

TEST_F(SessionStatusViewsTest, ASidebarCommandShowsOnItsRowsLineNotOnThePage) {
    model.request(C::resume, sessionContext(S::failed), false, O::sidebar);
    EXPECT_EQ(shown(line), "Resuming…");
    EXPECT_TRUE(has(line, "sessionStatusSpinner"));
    EXPECT_EQ(shown(bar), "");
    EXPECT_EQ(shown(otherLine), "");

    clock.advance(2s);
    EXPECT_EQ(shown(line), "Resumed. Same id, same folder — the terminal reattaches on its own.");
    // A done notice uses the quieter TextMid, where a failure uses Text and a refused delete uses
    // Warning.
    EXPECT_EQ(line->presentation().textRole, Role::TextMid);
    EXPECT_FALSE(has(line, "sessionNoticeStripe"));
    EXPECT_EQ(shown(bar), "");
    EXPECT_EQ(shown(otherLine), "");

    auto* dismiss = line->findChild<QAbstractButton*>("sessionNoticeDismiss");
    EXPECT_EQ(dismiss->size(), QSize(14, 14));
    // A done notice goes by itself after 6 s.
    clock.advance(6s);
    // The notice began somewhere within the earlier 2 s step, so 6 s more reaches its end in
    // either case.
    EXPECT_EQ(shown(line), "");
}

TEST_F(SessionStatusViewsTest, AnotherWorkspacesNoticeNeverShows) {
    // A delete of a running session is turned down without the clock moving, so the text is there
    // as soon as request returns.
    model.request(C::del, sessionContext(S::running), false, O::sidebar);
    EXPECT_EQ(shown(line),
              "This session is still live, so a plain delete is refused. Use Kill to stop it and "
              "remove it in one step.");
    EXPECT_EQ(line->presentation().textRole, Role::Warning);
    EXPECT_EQ(shown(otherLine), "");
    // The notice is already in the model and no new change is signalled, so the view has to look
    // again when its workspace changes.
    otherLine->setWorkspaceId("w1");
    EXPECT_EQ(shown(otherLine), shown(line));
}

}  // namespace
}  // namespace varnu
