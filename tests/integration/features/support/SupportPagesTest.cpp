/*
 * Operates the news, broadcast, feedback, account centre and status views through real widgets, by
 * clicks, keys and accessibility queries, against the development server. A test that needs
 * special content writes it into the server's state before the shell or the window is opened,
 * because that is when the data is first loaded. From there it acts on the view, lets the
 * interface settle and compares the widgets with the models or with what the server received.
 * Pointers to widgets that a rebuild may replace are looked up again after settling.
 */
#include <gtest/gtest.h>

#include <QClipboard>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "app/ui/WorkspaceListView.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingField.h"
#include "design/ui/BillingRule.h"
#include "design/ui/BillingSegments.h"
#include "design/ui/BillingTextArea.h"
#include "design/ui/VarnuSegment.h"
#include "devserver/DemoState.h"
#include "devserver/TeamArea.h"
#include "features/settings/SettingsTab.h"
#include "features/shell/ui/Sidebar.h"
#include "features/support/FeedbackModel.h"
#include "features/support/NewsModel.h"
#include "features/support/StatusModel.h"
#include "features/support/ui/AccountCenterView.h"
#include "features/support/ui/FeedbackList.h"
#include "features/support/ui/FeedbackView.h"
#include "features/support/ui/NewsBroadcastBar.h"
#include "features/support/ui/NewsList.h"
#include "features/support/ui/NewsView.h"
#include "features/support/ui/StatusCards.h"
#include "features/support/ui/StatusView.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "support/ProseLinks.h"
#include "support/SignedInFixture.h"
#include "wire/GuestAPI.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;

// Lets queued rebuilds run.
void settlePages() {
    // The rounds let a rebuild queue more work and still finish. Sending deferred deletions
    // matters to the tests, because findChild would otherwise still return a widget that is
    // waiting to be deleted.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Adds the steps the page tests share: opening a settled shell, reaching the news model and
// finding the widgets that are really showing.
class SupportPagesTest : public test::SignedInFixture {
protected:
    // Boots the services as well, so changes to the server's content belong before this call. The
    // restart test calls it a second time, after dropping the first shell and services.
    void openShell() {
        bootServices();
        showShell(QSize(1100, 760));
        settlePages();
    }
    NewsModel& news() { return services->news(); }
    bool newsLoaded() { return news().news().isLoaded(); }
    // findChildren also returns hidden widgets. Qt counts a widget as visible only when its
    // ancestors are shown too, so children of a hidden page are left out.
    template <typename T>
    QList<T*> visible(QWidget* root) {
        QList<T*> found;
        for (T* w : root->findChildren<T*>())
            if (w->isVisible())
                found << w;
        return found;
    }
};

TEST_F(SupportPagesTest, NewsPageReadsMarksAndOpensOnlyWebLinks) {
    // One web link and two with other schemes in the same body, so a single post shows which of
    // them can be opened.
    dev::teamArea(*server).news[1].body = QStringLiteral(
        "Read [the guide](https://varnu.dev/e2e) or [run this](javascript:alert(1)) "
        "or [a file](file:///etc/passwd).");
    openShell();
    shell->tabs().setActive(VarnuTab::news());
    settlePages();
    auto* page = qobject_cast<NewsView*>(shell->page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return newsLoaded(); }));
    // The model being loaded does not mean the list has been rebuilt from it; the queued update
    // still has to run before rows are counted.
    settlePages();
    NewsList* list = page->list();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_GT(list->height(), 0);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(news().unreadNewsCount(), 3);
    // The pinned post keeps its place and wears its chip.
    EXPECT_EQ(list->item(0).title, "Welcome to Varnu");
    EXPECT_TRUE(list->item(0).pinned);

    // Only the web link of the second post can be clicked open.
    test::OpenedLinks opened;
    // Clicks through the body of row 1, asking linkAt what lies under a point. The result is what
    // the view offers as links, while opened records what was actually handed over to be opened.
    const QStringList links = test::clickEveryLink(
        list, list->bodyRect(1), [&](QPoint at) { return list->linkAt(at).toString(); });
    EXPECT_EQ(links, QStringList{"https://varnu.dev/e2e"});
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl("https://varnu.dev/e2e"));
    // The refused link loses its target, not its words: its text is still part of the body.
    EXPECT_TRUE(list->bodyText(1).contains("run this"));
    // The web link is a control of its row too, named by its text with its destination as
    // help, so the keyboard (Right from the toggle, then Return) opens it.
    const QList<PaintedListPart> parts = list->partsOf(1);
    // Part 0 is the read toggle and part 1 the web link. The two refused links add no parts, so
    // the keyboard can't reach them either.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].name, "the guide");
    EXPECT_EQ(parts[1].toolTip, "https://varnu.dev/e2e");
    list->setFocus();
    // Starts on the toggle of row 1. Right moves from part 0 to part 1, and Return then opens the
    // link, which makes it the second address recorded.
    list->setCurrent(1, 0);
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[1], QUrl("https://varnu.dev/e2e"));

    // The read toggle, by a click on it.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->partsOf(0)[0].rect.center());
    settlePages();
    // Three posts were unread and one was toggled, so two remain.
    EXPECT_EQ(news().unreadNewsCount(), 2);
    ASSERT_EQ(page->list(), list);  // the same list, its row repainted in place
    // The toggle is named after what it would do next, so a post that has been read offers to be
    // marked unread.
    EXPECT_EQ(list->partsOf(0)[0].name, "Mark unread");
    auto* sidebar = shell->findChild<Sidebar*>();
    ASSERT_NE(sidebar, nullptr);
    auto* count = page->findChild<QLabel*>("newsUnreadCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "2 unread");
    QTest::mouseClick(page->findChild<BillingButton*>("newsMarkAllRead"), Qt::LeftButton);
    settlePages();
    EXPECT_EQ(news().unreadNewsCount(), 0);
    // At zero the label is removed altogether rather than showing "0 unread".
    EXPECT_EQ(page->findChild<QLabel*>("newsUnreadCount"), nullptr);
    for (int row = 0; row < list->count(); ++row)
        EXPECT_EQ(list->partsOf(row)[0].name, "Mark unread");
}

// Checks selection in the painted list first by mouse and then by keyboard. Either way, what is
// selected must be text of the body.
TEST_F(SupportPagesTest, NewsBodiesAreSelectedAndCopiedFromTheKeyboard) {
    openShell();
    shell->tabs().setActive(VarnuTab::news());
    settlePages();
    ASSERT_TRUE(test::spinUntil([&] { return newsLoaded(); }));
    settlePages();
    auto* page = qobject_cast<NewsView*>(shell->page());
    ASSERT_NE(page, nullptr);
    NewsList* list = page->list();
    ASSERT_NE(list, nullptr);
    // A drag across the start of the second body selects it; Ctrl+C copies it.
    const QRect body = list->bodyRect(1);
    // The offset of 4 pixels puts the pointer inside the first line, and the drag goes from the
    // left edge to half the width. The selection therefore begins at the body's first character.
    QTest::mousePress(list, Qt::LeftButton, {}, body.topLeft() + QPoint(0, 4));
    QTest::mouseMove(list, body.topLeft() + QPoint(body.width() / 2, 4));
    QTest::mouseRelease(list, Qt::LeftButton, {}, body.topLeft() + QPoint(body.width() / 2, 4));
    const QString selected = list->selectedText();
    EXPECT_FALSE(selected.isEmpty());
    // How many characters fit in half the width depends on the font, so the test asks for a
    // non-empty beginning of the body and not for a fixed text.
    EXPECT_TRUE(list->bodyText(1).startsWith(selected));
    // Emptied first, so that the comparison below can't succeed on text that was there before.
    QApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), selected);
    // From the keyboard: to the third row, Ctrl+A takes its whole body.
    for (int step = 0; step < 3 && list->currentRow() != 2; ++step)
        QTest::keyClick(list, Qt::Key_Down);
    // The loop above presses Down at most three times and stops at index 2, the third row, so a
    // list that does not move ends in a failure here and not in an endless loop.
    ASSERT_EQ(list->currentRow(), 2);
    // Leaving the row has dropped the mouse selection, so what Ctrl+A selects next is not mixed
    // with it.
    EXPECT_TRUE(list->selectedText().isEmpty());
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectedText(), list->bodyText(2));
    // The title is no part of what can be selected.
    EXPECT_FALSE(list->selectedText().contains(list->item(2).title));
}

// Follows the bar from the first start, over the news page and the settings, to a restart, with
// one dismissal before the restart and one after it.
TEST_F(SupportPagesTest, BroadcastShowsDismissesAndStaysDismissedAfterARestart) {
    // Set before the shell opens. The second broadcast is the one changed, as it stays when the
    // first is dismissed below.
    dev::demo(*server).broadcasts[1].message = QStringLiteral(
        "Relay maintenance: [run this](javascript:alert(1)), [a file](file:///etc/"
        "passwd) or [the status page](https://status.varnu.dev).");
    openShell();
    // Looks the bar up at every use, because the shell is replaced during the test and the
    // settings page has no bar.
    auto bar = [&] { return shell->findChild<NewsBroadcastBar*>(); };
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->rowCount(), 2);
    EXPECT_GT(bar()->height(), 0);

    // Its messages are styled; only web links open.
    test::OpenedLinks opened;
    auto messages = bar()->findChildren<ProseView*>("broadcastMessage");
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(test::clickEveryLink(messages[1]), QStringList{"https://status.varnu.dev"});
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl("https://status.varnu.dev")});

    // The first button belongs to the first broadcast, so the changed one remains, as the check of
    // the pending id confirms.
    QTest::mouseClick(bar()->findChildren<BillingButton*>("broadcastDismiss")[0], Qt::LeftButton);
    settlePages();
    EXPECT_EQ(bar()->rowCount(), 1);
    EXPECT_EQ(news().pendingBroadcasts()[0].id, "b_maintenance");

    // The news page has the bar over it as every page does, beside its own "Right now".
    shell->tabs().setActive(VarnuTab::news());
    settlePages();
    // This panel of the page appears once its data is there, so its existence is awaited and not
    // just assumed after settling.
    ASSERT_TRUE(test::spinUntil([&] { return shell->findChild<QWidget*>("newsRightNow"); }));
    ASSERT_NE(bar(), nullptr);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->rowCount(), 1);
    EXPECT_GT(bar()->height(), 0);
    EXPECT_EQ(visible<BillingRule>(shell->findChild<QWidget*>("newsRightNow")).size(), 1);

    // Settings: no bar at all.
    shell->openSettings();
    settlePages();
    EXPECT_EQ(bar(), nullptr);

    // A new start of the app over the same settings remembers the dismissal.
    shell.reset();
    // The shell went first because its views use the services. The settings object and the server
    // stay in the fixture, so the new start finds the stored dismissal.
    services.reset();
    openShell();
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->rowCount(), 1);
    // plainText gives the message without its link markup; the first five characters are enough to
    // tell which broadcast is left.
    EXPECT_EQ(bar()->findChildren<ProseView*>("broadcastMessage")[0]->plainText().left(5), "Relay");
    QTest::mouseClick(bar()->findChild<BillingButton*>("broadcastDismiss"), Qt::LeftButton);
    settlePages();
    // With the last broadcast dismissed the bar still exists but has no rows and takes no height.
    // On the settings page, by contrast, there is no bar to find.
    EXPECT_EQ(bar()->rowCount(), 0);
    EXPECT_EQ(bar()->height(), 0);
}

// Opens feedback from a workspace page and checks that the server receives the details of that
// workspace with the text.
TEST_F(SupportPagesTest, ReportAProblemCarriesItsWorkspace) {
    openShell();
    // A copy, so the values compared at the end don't depend on the model's list staying
    // unchanged.
    const Workspace workspace = services->model().workspaces().first();
    shell->tabs().openWorkspace(workspace.id);
    settlePages();
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    page->reportProblem();
    settlePages();
    ASSERT_NE(page->feedbackSheet(), nullptr);
    auto* view = page->feedbackSheet()->findChild<FeedbackView*>();
    ASSERT_NE(view, nullptr);
    // The list of earlier submissions is loaded first, so the new one can later be recognised as
    // its front entry.
    ASSERT_TRUE(test::spinUntil([&] { return view->model().mine().isLoaded(); }));
    view->findChild<BillingField*>("feedbackSubjectField")->setText("Terminal froze");
    view->findChild<BillingTextArea*>("feedbackDetailsField")->setText("It stopped printing.");
    settlePages();
    ASSERT_TRUE(view->canSubmit());
    QTest::mouseClick(view->findChild<BillingButton*>("feedbackSend"), Qt::LeftButton);
    auto& received = dev::teamArea(*server).received;
    // Both conditions are needed. The server holds the submission before the client has handled
    // the answer, and only when submitting ends are the form and the list up to date.
    ASSERT_TRUE(test::spinUntil([&] { return !received.empty() && !view->model().submitting(); }));
    const auto& meta = *received.back().metadata;
    EXPECT_EQ(meta.at("workspaceId"), workspace.id);
    EXPECT_EQ(meta.at("workspace"), workspace.name);
    EXPECT_EQ(meta.at("host"), workspace.agentHostHostname);
    EXPECT_EQ(meta.at("accountId"), dev::DemoState::kDemoAccountId);
    settlePages();
    // A successful submission empties the form, and the new entry is at the front of the list
    // without a reload by the test.
    EXPECT_TRUE(view->findChild<BillingField*>("feedbackSubjectField")->text().isEmpty());
    ASSERT_TRUE(view->model().mine().isLoaded());
    EXPECT_EQ(view->model().mine().value()->front().subject, "Terminal froze");

    QTest::mouseClick(page->feedbackSheet()->findChild<QAbstractButton*>("reportProblemDone"),
                      Qt::LeftButton);
    // Closing the sheet may leave work and deletion queued, so it is settled before the page is
    // asked whether the sheet is gone.
    settlePages();
    EXPECT_EQ(page->feedbackSheet(), nullptr);
}

// Follows the news badge and shows that the feedback loaded in one opening of the account centre
// does not carry over to the next.
TEST_F(SupportPagesTest, AccountCentreOpensOnNewsWithItsBadgeAndKeepsFeedbackWhileOpen) {
    openShell();
    // The news has to be loaded before the centre opens, as the badge checked right afterwards is
    // counted from it.
    ASSERT_TRUE(test::spinUntil([&] { return newsLoaded(); }));
    shell->openAccountCentre();
    settlePages();
    auto* centre = qobject_cast<AccountCenterView*>(shell->accountCentre()->card());
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->tab(), AccountCenterView::Tab::news);
    EXPECT_EQ(centre->segment()->badgeText(0), "5");  // three posts, two broadcasts
    EXPECT_TRUE(centre->segment()->badgeText(1).isEmpty());
    EXPECT_EQ(centre->findChild<QLabel*>("accountCentreOrganisation")->text(), "Demo Organisation");
    news().markAllRead();
    settlePages();
    // Marking posts as read leaves the broadcasts alone, so the badge falls from 5 to 2.
    EXPECT_EQ(centre->segment()->badgeText(0), "2");

    QTest::mouseClick(centre->segment()->optionButton(1), Qt::LeftButton);
    settlePages();
    EXPECT_EQ(centre->tab(), AccountCenterView::Tab::feedback);
    // Feedback is loaded when its tab is shown, hence the wait after the click.
    ASSERT_TRUE(test::spinUntil([&] { return centre->feedback().mine().isLoaded(); }));

    QTest::mouseClick(centre->findChild<QAbstractButton*>("accountCentreDone"), Qt::LeftButton);
    settlePages();
    EXPECT_EQ(shell->accountCentre(), nullptr);
    shell->openAccountCentre();
    settlePages();
    // The earlier pointer belonged to the closed centre, so it is fetched again from the new one.
    centre = qobject_cast<AccountCenterView*>(shell->accountCentre()->card());
    EXPECT_EQ(centre->tab(), AccountCenterView::Tab::news);
    // Idle means that nothing has been asked for yet: the new centre has its own feedback model,
    // and its feedback tab has not been shown.
    EXPECT_TRUE(centre->feedback().mine().isIdle());
}

// Sends a support ticket from the settings, then checks the list that shows it, both as painted
// and as a screen reader gets it.
TEST_F(SupportPagesTest, SettingsFeedbackTabSendsATicketAndListsIt) {
    openShell();
    shell->openSettings(SettingsTab::feedback);
    settlePages();
    auto* view = shell->page()->findChild<FeedbackView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return view->model().mine().isLoaded(); }));
    // Option 1 is the support ticket. The choice changes the send button's title and the kind that
    // the server receives.
    QTest::mouseClick(view->findChild<BillingSegments*>("feedbackKindChoice")->segment(1),
                      Qt::LeftButton);
    view->findChild<BillingField*>("feedbackSubjectField")->setText("Cannot sign in");
    view->findChild<BillingTextArea*>("feedbackDetailsField")->setText("It says no.");
    settlePages();
    EXPECT_EQ(view->findChild<BillingButton*>("feedbackSend")->title(), "Open ticket");
    view->send();
    auto& received = dev::teamArea(*server).received;
    ASSERT_TRUE(test::spinUntil([&] { return !received.empty() && !view->model().submitting(); }));
    EXPECT_EQ(received.back().kind, "support_ticket");
    EXPECT_EQ(received.back().priority, "normal");
    // Opened from the settings, the form belongs to no workspace, so the key is absent, unlike in
    // a report made from a workspace page.
    EXPECT_EQ(received.back().metadata->count("workspaceId"), 0u);
    EXPECT_EQ(view->model().mine().value()->front().subject, "Cannot sign in");

    // The submissions show as one painted list, the new one first, read out row by row.
    FeedbackList* list = nullptr;
    // The list is looked up on every pass because it may not exist until the answer is shown. The
    // condition ends with the new subject in row 0, not merely with any list.
    ASSERT_TRUE(test::spinUntil([&] {
        settlePages();
        list = view->findChild<FeedbackList*>("feedbackRows");
        return list && list->count() > 0 && list->item(0).subject == "Cannot sign in";
    }));
    EXPECT_TRUE(list->isVisible());
    EXPECT_GT(list->height(), 0);
    EXPECT_TRUE(list->factsOf(0).startsWith(FeedbackStatusKind(list->item(0).status).label()));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(face, nullptr);
    // The rows are painted, not widgets of their own, so a screen reader depends on the list
    // offering one accessible child per row.
    ASSERT_EQ(face->childCount(), list->count());
    EXPECT_EQ(face->child(0)->text(QAccessible::Name), "Cannot sign in, Support ticket");
    // Typing in the composer leaves the list as it is: the same widget, nothing rebuilt.
    view->findChild<BillingField*>("feedbackSubjectField")->setText("Another");
    settlePages();
    // Comparing pointers shows that the widget was kept; a rebuilt list with the same rows would
    // fail here.
    EXPECT_EQ(view->findChild<FeedbackList*>("feedbackRows"), list);
}

// Runs the status view with guest access and no shell, on the fixture's manual clock, so the
// polling can be tested to the second.
TEST_F(SupportPagesTest, StatusWindowShowsThePublicStatusAndPollsOnTheClock) {
    // The second incident on the server is the open one. The view puts open incidents first, so
    // its text is looked for in the first card below.
    dev::demo(*server).publicStatus.incidents[1].body = QStringLiteral(
        "See [the status page](https://status.varnu.dev), not "
        "[this](javascript:alert(1)) or [that](file:///etc/passwd).");
    GuestAPI guest;
    auto view = std::make_unique<StatusView>(liveStatusFetch(guest), clock);
    view->resize(720, 640);
    view->show();
    ASSERT_TRUE(test::spinUntil([&] { return view->model().load().isLoaded(); }));
    settlePages();
    EXPECT_EQ(view->findChild<QLabel*>("statusHeadline")->text(), "Some systems are degraded");
    EXPECT_EQ(visible<StatusComponentCard>(view.get()).size(), 3);
    const auto incidents = visible<StatusIncidentCard>(view.get());
    ASSERT_EQ(incidents.size(), 2);
    // The open incident comes first; its body's link is the only thing that opens.
    test::OpenedLinks opened;
    EXPECT_EQ(test::clickEveryLink(incidents[0]->findChild<ProseView*>("statusIncidentBody")),
              QStringList{"https://status.varnu.dev"});
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl("https://status.varnu.dev")});

    // Nothing more is asked until 60 s of the clock pass after the answer.
    dev::demo(*server).publicStatus.overall = "ok";
    clock.advance(59s);
    settlePages();
    EXPECT_EQ(view->findChild<QLabel*>("statusHeadline")->text(), "Some systems are degraded");
    // 59 s plus this one make the 60 s, so the poll falls due here and not a second earlier.
    clock.advance(1s);
    ASSERT_TRUE(test::spinUntil([&] {
        settlePages();
        // A rebuild may replace the label between passes, so it is found anew and checked for null
        // before its text is read.
        auto* headline = view->findChild<QLabel*>("statusHeadline");
        return headline && headline->text() == "All systems operational";
    }));

    // The control plane goes away: the answer stays, with the stale line.
    server.reset();
    // The next poll falls due with no server to answer it, so the failure appears as
    // refreshFailure beside the answer that is already loaded.
    clock.advance(60s);
    ASSERT_TRUE(test::spinUntil([&] { return view->model().refreshFailure().has_value(); }));
    settlePages();
    EXPECT_NE(view->findChild<QWidget*>("statusStale"), nullptr);
    // The headline comes from the last answer that arrived; a failed refresh adds the stale line
    // and does not clear what was known.
    EXPECT_EQ(view->findChild<QLabel*>("statusHeadline")->text(), "All systems operational");
}

}  // namespace
}  // namespace varnu
