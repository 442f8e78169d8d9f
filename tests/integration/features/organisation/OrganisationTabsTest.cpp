// The organisation's settings tabs in the signed-in shell, against the development control
// plane: a destructive call in flight outlives its pane, the activity trail loads in
// sentences, the Cursor key is saved and removed, the appearance choice reaches the service
// and the terminals, and the account goes only after the exact word.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "app/ui/WorkspaceListView.h"
#include "design/Theme.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsInputs.h"
#include "design/ui/SettingsText.h"
#include "design/ui/VarnuField.h"
#include "devserver/DemoState.h"
#include "devserver/HostSimulation.h"
#include "devserver/TeamArea.h"
#include "features/hosts/HostsModel.h"
#include "features/organisation/ActivityModel.h"
#include "features/organisation/ui/AccountSwitcherRow.h"
#include "features/organisation/ui/ActivityEventList.h"
#include "features/organisation/ui/ActivityTab.h"
#include "features/settings/SettingsModel.h"
#include "features/settings/ui/SettingsDetail.h"
#include "features/shell/ui/Sidebar.h"
#include "state/AppModel.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using dev::DemoState;
using test::spinUntil;

class OrganisationTabsTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        showShell(QSize(1400, 900));
    }
    template <typename T>
    T* find(const char* name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* detail = shell->findChild<SettingsDetail*>();
        return detail ? detail->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void open(SettingsTab tab) {
        shell->openSettings(tab);
        QCoreApplication::processEvents();
    }
    // As typed: the field's text and its edit signal, as every keystroke gives them.
    void type(const char* row, const QString& text) {
        auto* field = find<SettingsFieldRow>(row);
        ASSERT_TRUE(field) << row;
        field->setText(text);
        Q_EMIT field->edited(text);
    }
    bool alertShown() {
        auto* action = shell->window()->findChild<QAbstractButton*>("settingsAlertAction");
        return action && action->isVisible();
    }
    // Clicks the action of the confirmation over the window.
    void confirm() {
        QAbstractButton* action = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            action = shell->window()->findChild<QAbstractButton*>("settingsAlertAction");
            return action && action->isVisible();
        }));
        action->click();
    }
    qsizetype sent(const char* line) { return server->log().count(QString::fromLatin1(line)); }
    // Lin, a member, joins the demo host as "build" and waits for access.
    void linAsksForTheDemoHost() {
        dev::DemoState& demo = dev::demo(*server);
        dev::DemoUser lin;
        lin.id = QStringLiteral("u_lin");
        lin.email = QStringLiteral("lin@mail.invalid");
        lin.password = DemoState::kDemoPassword;
        lin.currentAccountId = QString(DemoState::kDemoAccountId);
        demo.users.push_back(lin);
        demo.memberships.push_back({DemoState::kDemoAccountId, lin.id, QStringLiteral("member")});
        dev::joinHost(*server, DemoState::kDemoHostId, lin.id, QStringLiteral("build"));
    }
};

// A failure belongs to the organisation it happened in. A leave refused in Demo Organisation
// says so under its Leave row; once Side Project is current (from the tab's own switcher, or
// from the sidebar's) its Leave row shows no such sentence, and coming back shows none either.
TEST_F(OrganisationTabsTest, AFailedLeaveIsNotShownInTheOrganisationSwitchedTo) {
    auto press = [](QWidget* target) {
        QPointer<QWidget> guard(target);
        ASSERT_TRUE(target && target->isVisible());
        QTest::mousePress(target, Qt::LeftButton, {}, target->rect().center());
        test::runEventsFor(30);
        ASSERT_TRUE(guard);
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
    };
    auto leaveFailure = [&]() -> QString {
        auto* notice = find<SettingsNotice>("accountLeaveError");
        if (!notice || !notice->isVisible())
            return {};
        const QList<QLabel*> labels = notice->findChildren<QLabel*>();
        return labels.isEmpty() ? QStringLiteral("?") : labels.first()->text();
    };
    auto current = [&] { return services->model().me()->currentAccount->id; };
    auto failLeaving = [&] {
        open(SettingsTab::account);
        press(find<SettingsQuietButton>("accountLeave"));
        confirm();
        ASSERT_TRUE(spinUntil([&] { return !leaveFailure().isEmpty(); }));
        EXPECT_TRUE(leaveFailure().startsWith("You're the only owner of Demo Organisation"));
    };
    auto leaveRowIsClear = [&](const char* route) {
        open(SettingsTab::account);
        auto* leave = find<SettingsQuietButton>("accountLeave");
        ASSERT_TRUE(leave && leave->isVisible() && leave->width() > 0) << route;
        EXPECT_EQ(leave->text(), "Leave") << route;
        EXPECT_EQ(leaveFailure(), QString()) << route;
    };
    AccountSummary demo = *services->model().me()->currentAccount;
    AccountSummary side;
    side.id = QStringLiteral("acc_side");
    side.name = QStringLiteral("Side Project");

    failLeaving();
    AccountSwitcherRow* row = nullptr;
    for (AccountSwitcherRow* r :
         find<QWidget>("accountSwitcherRows")->findChildren<AccountSwitcherRow*>())
        if (r->account().id == side.id)
            row = r;
    press(row);
    ASSERT_TRUE(spinUntil([&] { return current() == side.id; }));
    leaveRowIsClear("the tab's switcher");

    // Back in Demo Organisation, the sentence said there before is not brought back.
    auto* sidebar = shell->findChild<Sidebar*>("sidebar");
    ASSERT_TRUE(sidebar);
    test::runTask(sidebar->organisations().switchTo(demo, side.id));
    ASSERT_EQ(current(), demo.id);
    leaveRowIsClear("back");

    failLeaving();
    test::runTask(sidebar->organisations().switchTo(side, demo.id));
    ASSERT_EQ(current(), side.id);
    leaveRowIsClear("the sidebar's switcher");
}

// Leaving is the organisation model's, not the pane's: moving to another tab and back shows
// it still busy, and pressing again sends nothing more.
TEST_F(OrganisationTabsTest, ALeaveInFlightStaysBusyAcrossTabsAndIsSentOnce) {
    dev::demo(*server).memberships = {
        {DemoState::kDemoAccountId, DemoState::kDemoUserId, QStringLiteral("admin")},
        {QStringLiteral("acc_side"), DemoState::kDemoUserId, QStringLiteral("member")},
        {DemoState::kDemoAccountId, QStringLiteral("u_ada"), QStringLiteral("owner")}};
    test::runTask(services->model().reload());
    server->holdNext("POST", "accounts/{id}/leave");
    open(SettingsTab::account);
    auto* leave = find<SettingsQuietButton>("accountLeave");
    ASSERT_TRUE(leave);
    leave->click();
    confirm();
    ASSERT_TRUE(spinUntil([&] { return server->heldCount() == 1; }));

    open(SettingsTab::profile);
    open(SettingsTab::account);
    leave = find<SettingsQuietButton>("accountLeave");
    ASSERT_TRUE(leave);
    EXPECT_EQ(leave->text(), "Leaving…");
    EXPECT_FALSE(leave->isEnabled());
    leave->click();
    EXPECT_FALSE(alertShown());
    EXPECT_EQ(sent("POST accounts/acc_demo/leave"), 1);

    server->releaseHeld();
    // Left, and the app reloaded without the organisation.
    ASSERT_TRUE(spinUntil([&] {
        const auto& me = services->model().me();
        return me && !me->currentAccount;
    }));
    EXPECT_EQ(sent("POST accounts/acc_demo/leave"), 1);
}

TEST_F(OrganisationTabsTest, TheActivityTabListsTheTrailInSentencesAndLoadsOlderPages) {
    open(SettingsTab::activity);
    ActivityEventList* list = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        list = find<ActivityEventList>("activityEventList");
        return list && !list->rows().empty();
    }));
    // The seeded trail: 250 events, one in five bookkeeping, so 160 of the first 200 shown.
    EXPECT_EQ(list->rows().size(), 160u);
    EXPECT_EQ(list->rows().front().verb, "started a workspace");
    auto* count = find<QLabel>("activityCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), "160 shown · 40 technical events not listed");
    auto* older = find<SettingsQuietButton>("activityLoadOlder");
    ASSERT_TRUE(older);
    older->click();
    ASSERT_TRUE(spinUntil([&] { return list->rows().size() == 200u; }));
    EXPECT_EQ(find<SettingsQuietButton>("activityLoadOlder"), nullptr);  // the oldest page
    // The machines: the demo host with the person's own mapping, drawn under the group's
    // title and its Refresh, above the trail.
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>("activityHost") != nullptr; }));
    QCoreApplication::processEvents();
    count = find<QLabel>("activityCount");  // rebuilt with the trail
    ASSERT_TRUE(count);
    for (const char* name : {"activityHost", "activityRefreshAccess"}) {
        QWidget* shown = find<QWidget>(name);
        ASSERT_TRUE(shown) << name;
        EXPECT_TRUE(shown->isVisible()) << name;
        EXPECT_GT(shown->height(), 0) << name;
        EXPECT_LT(shown->mapTo(shell->window(), QPoint()).y(),
                  count->mapTo(shell->window(), QPoint()).y())
            << name;
    }
    // The models announce far more often than the machines change: an announcement that
    // changes nothing drawn leaves the group as it is, the keyboard where it was.
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>("activityRequest") != nullptr; }));
    QTest::qWait(500);  // the machines' people, read one machine at a time
    QPointer<QWidget> refresh = find<QWidget>("activityRefreshAccess");
    refresh->setFocus();
    for (int i = 0; i < 3; ++i)
        Q_EMIT services->model().changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(find<QWidget>("activityRefreshAccess"), refresh.data());
    ASSERT_TRUE(refresh);
    EXPECT_TRUE(refresh->isVisible());
}

// A manager's waiting list: every person waiting on a machine the organisation owns, with
// Approve and Deny. Each asks first over the window, sends its change only when confirmed,
// and the person leaves the list once the machine's people are read again.
TEST_F(OrganisationTabsTest, AManagerApprovesAndDeniesWaitingPeopleFromTheActivityTab) {
    // Ada waits on the demo host from the seed; Lin joins as "build".
    linAsksForTheDemoHost();

    open(SettingsTab::activity);
    const QString users = QStringLiteral("agent/hosts/%1/users/").arg(DemoState::kDemoHostId);
    // The waiting row that names `who`, on screen.
    const auto request = [&](const QString& who) -> QWidget* {
        auto* queue = find<QWidget>("activityPending");
        if (!queue)
            return nullptr;
        for (QWidget* row : queue->findChildren<QWidget*>("activityRequest")) {
            if (!row->isVisible())
                continue;
            for (const QLabel* text : row->findChildren<QLabel*>())
                if (text->text().contains(who))
                    return row;
        }
        return nullptr;
    };
    const auto press = [&](const QString& who, const char* button) {
        QAbstractButton* b = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            QWidget* row = request(who);
            b = row ? row->findChild<QAbstractButton*>(button) : nullptr;
            return b && b->isEnabled();
        })) << who.toStdString()
            << " " << button;
        EXPECT_TRUE(b->isVisible());
        EXPECT_GT(b->height(), 0);
        QTest::mouseClick(b, Qt::LeftButton);
    };
    const auto answer = [&](bool yes) {
        QAbstractButton* b = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (QWidget* d : shell->window()->findChildren<QWidget*>("hostsConfirmation"))
                if (d->isVisible())
                    b = d->findChild<QAbstractButton*>(yes ? "hostsConfirmationAction"
                                                           : "hostsConfirmationCancel");
            return b != nullptr;
        }));
        b->click();
    };
    const auto sentTo = [&](const QString& method) {
        qsizetype n = 0;
        for (const QString& line : server->log())
            n += line.startsWith(method + " " + users) ? 1 : 0;
        return n;
    };

    ASSERT_TRUE(spinUntil([&] { return request("Ada Admin") && request("lin@mail.invalid"); }));
    QWidget* queue = find<QWidget>("activityPending");
    EXPECT_TRUE(queue->isVisible());
    EXPECT_GT(queue->height(), 0);

    // Declined: nothing is sent and Ada still waits.
    press("Ada Admin", "activityApprove");
    answer(false);
    test::runEventsFor(200);
    EXPECT_EQ(sentTo("PATCH"), 0);
    EXPECT_TRUE(request("Ada Admin"));

    press("Ada Admin", "activityApprove");
    answer(true);
    ASSERT_TRUE(spinUntil([&] { return request("Ada Admin") == nullptr; }));
    EXPECT_EQ(sentTo("PATCH"), 1);
    EXPECT_EQ(server->log().count("PATCH " + users + "u_ada"), 1);
    EXPECT_TRUE(request("lin@mail.invalid"));

    press("lin@mail.invalid", "activityDeny");
    answer(true);
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>("activityPending") == nullptr; }));
    EXPECT_EQ(sentTo("DELETE"), 1);
    EXPECT_EQ(sentTo("PATCH"), 1);
}

// Counts the paint events that reach one widget.
class ActivityPaints final : public QObject {
public:
    explicit ActivityPaints(QWidget* watched) : m_watched(watched) {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (receiver == m_watched && event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QWidget* m_watched;
};

// The machines' people change one machine at a time: only that machine's row is made again,
// in one frame, while the rest of the group (and the keyboard's place in it, and how far the
// page is scrolled) stays as it was. Several announcements in one turn are one refresh.
TEST_F(OrganisationTabsTest, AChangeOnOneMachineRedrawsItsRowAloneInOneFrame) {
    open(SettingsTab::activity);
    ActivityModel& activity = shell->scope().activity();
    ASSERT_TRUE(spinUntil([&] {
        return activity.accessSettled() && find<QWidget>("activityRequest") &&
               find<ActivityEventList>("activityEventList") &&
               !find<ActivityEventList>("activityEventList")->rows().empty();
    }));
    QCoreApplication::processEvents();
    auto* tab = find<ActivityTab>("activityTab");
    ASSERT_TRUE(tab);
    QList<QPointer<QWidget>> rows;
    QPointer<QWidget> demoRow;
    for (QWidget* row : tab->findChildren<QWidget*>("activityHost")) {
        rows.append(row);
        for (const QLabel* text : row->findChildren<QLabel*>())
            if (text->text() == "Dev box")
                demoRow = row;
    }
    ASSERT_GT(rows.size(), 1);
    ASSERT_TRUE(demoRow);
    QPointer<QWidget> refresh = find<QWidget>("activityRefreshAccess");
    refresh->setFocus();
    QScrollBar* page = tab->verticalScrollBar();
    ASSERT_GT(page->maximum(), 40);
    page->setValue(40);
    QCoreApplication::processEvents();

    // Lin asks for the demo machine; its people are read again.
    linAsksForTheDemoHost();
    ActivityPaints paints(tab->viewport());
    test::runTask(activity.agents().loadUsers(DemoState::kDemoHostId, true));
    ASSERT_TRUE(spinUntil([&] { return !demoRow; }));
    test::runEventsFor(200);
    EXPECT_EQ(paints.count, 1);
    for (const QPointer<QWidget>& row : rows)
        EXPECT_TRUE(row || row == demoRow) << "a row of an unchanged machine was made again";
    int kept = 0;
    for (const QPointer<QWidget>& row : rows)
        kept += row ? 1 : 0;
    EXPECT_EQ(kept, rows.size() - 1);
    ASSERT_TRUE(refresh);
    EXPECT_TRUE(refresh->hasFocus());
    EXPECT_EQ(page->value(), 40);
    QWidget* queue = find<QWidget>("activityPending");
    ASSERT_TRUE(queue);
    EXPECT_TRUE(queue->isVisible());
    int lines = 0;
    for (const QLabel* text : queue->findChildren<QLabel*>())
        lines += text->text().contains("as build (uid") ? 1 : 0;
    EXPECT_EQ(lines, 1);

    // Three announcements in one turn: the outcome is made once, with the last words.
    activity.agents().setNotice(
        HostsNotice::make(std::nullopt, QStringLiteral("First"), HostsTone::done));
    QCoreApplication::processEvents();
    QWidget* outcome = find<QWidget>("activityOutcome");
    ASSERT_TRUE(outcome);
    QWidget* place = outcome->parentWidget();
    int made = 0;
    struct Made final : QObject {
        int& made;
        explicit Made(int& m) : made(m) {}
        bool eventFilter(QObject*, QEvent* event) override {
            made += event->type() == QEvent::ChildAdded ? 1 : 0;
            return false;
        }
    } counter(made);
    place->installEventFilter(&counter);
    for (const char* words : {"Second", "Third", "Fourth"})
        activity.agents().setNotice(
            HostsNotice::make(std::nullopt, QString::fromLatin1(words), HostsTone::done));
    QCoreApplication::processEvents();
    EXPECT_EQ(made, 1);
    auto* last = find<QLabel>("activityOutcome");
    if (!last && find<QWidget>("activityOutcome"))
        last = find<QWidget>("activityOutcome")->findChild<QLabel*>();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->text(), "Fourth");
    EXPECT_TRUE(last->isVisible());
}

TEST_F(OrganisationTabsTest, TheCursorKeyIsSavedAndRemoved) {
    open(SettingsTab::agents);
    ASSERT_TRUE(spinUntil([&] {
        auto* state = find<QWidget>("agentsState");
        return state && state->inherits("varnu::BillingProse");
    }));
    type("agentsKey", QStringLiteral("  key-0123456789abcd \n"));
    auto* save = find<SettingsInkButton>("agentsSave");
    ASSERT_TRUE(save && save->isEnabled());
    save->click();
    ASSERT_TRUE(spinUntil([&] {
        auto* saved = find<QWidget>("agentsSaved");
        return saved && saved->isVisible();
    }));
    EXPECT_EQ(find<SettingsFieldRow>("agentsKey")->text(), "");
    auto* remove = find<SettingsDestructiveButton>("agentsRemove");
    ASSERT_TRUE(remove && remove->isVisible());
    remove->click();
    confirm();
    ASSERT_TRUE(spinUntil([&] {
        auto* r = find<SettingsDestructiveButton>("agentsRemove");
        return r && !r->isVisible();
    }));
    EXPECT_EQ(sent("PUT me/cursor-api-key"), 1);
    EXPECT_EQ(sent("DELETE me/cursor-api-key"), 1);
}

// The colours written for new workspaces are what the open terminals read at once: the app
// model's pinned theme follows the write, without a reload.
TEST_F(OrganisationTabsTest, PickingALookWritesTheTerminalColoursAndTheTerminalsFollow) {
    Theme::current().set(Theme::Mode::Light);
    open(SettingsTab::appearance);
    const qsizetype reloads = sent("GET me");
    auto* dark = find<QAbstractButton>("appearanceDark");
    ASSERT_TRUE(dark);
    dark->click();
    ASSERT_TRUE(spinUntil([&] { return services->model().pinnedTerminalTheme() == "dark"; }));
    EXPECT_EQ(dev::demo(*server).user(DemoState::kDemoUserId)->terminalTheme, "dark");
    EXPECT_EQ(sent("GET me"), reloads);  // no reload: the app model was told
    Theme::current().set(Theme::Mode::Light);
}

TEST_F(OrganisationTabsTest, TheAccountGoesOnlyAfterTheExactWord) {
    open(SettingsTab::danger);
    auto* remove = find<SettingsDestructiveButton>("dangerDelete");
    ASSERT_TRUE(remove);
    for (const char* typed : {"delete", " DELETE", "DELETE "}) {
        type("dangerTyped", QString::fromLatin1(typed));
        EXPECT_FALSE(find<SettingsDestructiveButton>("dangerDelete")->isEnabled()) << typed;
    }
    type("dangerTyped", QStringLiteral("DELETE"));
    remove = find<SettingsDestructiveButton>("dangerDelete");
    ASSERT_TRUE(remove->isEnabled());
    // The demo person owns an organisation with Ada in it: refused, and Team can help.
    remove->click();
    confirm();
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>("dangerFailure") != nullptr; }));
    EXPECT_NE(find<QWidget>("dangerOpenTeam"), nullptr);
    EXPECT_EQ(services->model().phase(), AppPhase::ready());
}

}  // namespace
}  // namespace varnu
