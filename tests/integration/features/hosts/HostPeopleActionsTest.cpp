// The people section of a host's page pressed as a person would, against the development
// control plane: approving, denying, suspending, restoring and removing a person, mapping one
// by hand, inviting one by e-mail, and accepting an invitation from the sidebar. Each press
// sends its request, says what happened, and reloads what it changed, in order.
#include <gtest/gtest.h>

#include <QPointer>

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "HostPageFixture.h"
#include "design/ui/VarnuField.h"
#include "devserver/HostSimulation.h"
#include "features/hosts/ui/HostsMenuBox.h"
#include "wire/WireAgentUsers.h"

namespace varnu {
namespace {

using test::runTask;
using test::spinUntil;

// These tests press the people section's controls and check three things for each press: the
// request that went out, the notice the store shows, and the reloads that follow. A test notes the
// request count in `from`, presses, answers the question if one comes up, and then reads the
// server's log from `from` on. Answers arrive through the event loop, so results are polled rather
// than read straight after a press. What must not happen is checked after the loop has run for a
// short while.
class HostPeopleActionsTest : public test::HostPageFixture {
protected:
    // Written without a leading slash, as the server logs its paths, so it can be joined to a
    // method and compared with the entries of `sentSince`.
    QString users() const { return "agent/hosts/" + demoHost().id + "/users"; }
    // Gives an empty string when no question is on screen, so a test waits for `dialog()` before
    // it compares the text.
    QString message() const {
        auto* l = dialog() ? dialog()->findChild<QLabel*>("hostsConfirmationMessage") : nullptr;
        return l ? l->text() : QString();
    }
    QString title() const {
        auto* l = dialog() ? dialog()->findChild<QLabel*>("hostsConfirmationTitle") : nullptr;
        return l ? l->text() : QString();
    }
    // The root warnings under the people's rows, as the list paints them and reads them out.
    QStringList rootRules() const {
        // Hidden lists are skipped and the other rules of a row are filtered out by their opening
        // words, so the size of the result is the number of root warnings on show.
        QStringList out;
        for (HostPeopleList* list : page->findChildren<HostPeopleList*>()) {
            if (!list->isVisibleTo(page))
                continue;
            for (const AgentUserRow& row : list->rows())
                for (const QString& rule : HostPeopleList::rulesOf(row))
                    if (rule.startsWith("Mapped to root."))
                        out << rule;
        }
        return out;
    }
};

// A reload of the people shows them in place; a change of the host makes the page again, and
// its people section takes the list over. Either way the list is the same one, and keeps the
// row and the control the keyboard was on, not only its place.
TEST_F(HostPeopleActionsTest, ARebuildKeepsTheKeyboardsRowAndControl) {
    // Delivers pending deferred deletions before it looks, so a list that was already given up is
    // not found among the page's children.
    const auto list = [&]() -> HostPeopleList* {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (HostPeopleList* l : page->findChildren<HostPeopleList*>())
            if (l->isVisibleTo(page))
                return l;
        return nullptr;
    };
    // With two rows or more, End has somewhere to go from row 0.
    ASSERT_TRUE(spinUntil([&] { return list() && list()->count() >= 2; }));
    // A guarded pointer turns null if the list is destroyed, so the comparisons below fail for a
    // list that was made anew instead of matching a stale address.
    const QPointer<HostPeopleList> before = list();
    before->setFocus();
    QCoreApplication::processEvents();
    // Starting at row 0 and pressing End puts the keyboard on a row it would not have by default;
    // a list that merely reset itself would then be noticed.
    before->setCurrent(0);
    QTest::keyClick(before, Qt::Key_End);
    const int row = before->currentRow();
    const int part = before->currentPart();
    ASSERT_GT(row, 0);
    // The row is remembered by its id, since its index says nothing about who is in it after a
    // reload.
    const QString id = before->rows()[row].id;

    // First way: only the people are reloaded, and the list has to take the new rows in place.
    runTask(hosts().loadUsers(demoHost().id, true));
    test::runEventsFor(50);
    EXPECT_EQ(list(), before.data());
    EXPECT_EQ(before->rows()[before->currentRow()].id, id);

    // Second way: the whole page is made again. The old section's pointer going null is the sign
    // that this has happened; without that wait the checks could run against the page as it was
    // before.
    const QPointer<QWidget> section = page->findChild<QWidget*>("hostPeople");
    runTask(hosts().refresh());
    ASSERT_TRUE(spinUntil([&] { return !section && list(); }));
    HostPeopleList* after = list();
    EXPECT_EQ(after, before.data());
    ASSERT_GE(after->currentRow(), 0);
    EXPECT_EQ(after->rows()[after->currentRow()].id, id);
    EXPECT_EQ(after->currentPart(), part);
    // The list moved to a new parent, so being the same object is not enough: it must also be
    // shown and have been given a height there.
    EXPECT_TRUE(after->isVisible());
    EXPECT_GT(after->height(), 0);
}

// Follows one person through three changes of status. All three are a PATCH to the same path, so
// each check relies on `lastSent` searching from the newest request backwards.
TEST_F(HostPeopleActionsTest, ApproveSuspendAndRestoreAPersonFromTheirRow) {
    const AgentHost host = demoHost();
    const QString name = hostDisplayName(host);
    const QString ada = QStringLiteral("ada@varnu.dev");
    const QString path = users() + "/u_ada";

    // Requests from start-up are already in the log; counting them here keeps them out of the
    // order checked below.
    size_t from = server->requests().size();
    press("hostPersonApprove", "Approve " + ada);
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(title(), "Approve " + ada + " on " + name + "?");
    EXPECT_TRUE(message().startsWith("Ada Admin proved they are ada (uid 1001) on " + name));
    // The counterpart of the root test below: an ordinary UNIX user must not bring up the root
    // warning.
    EXPECT_FALSE(message().contains("root"));
    answer(true);
    expectNotice(ada + " can now work on " + name + " as ada.", HostsTone::done);
    ASSERT_TRUE(lastSent("PATCH", path));
    EXPECT_EQ(lastSent("PATCH", path)->object(), (QJsonObject{{"status", "active"}}));
    // The notice can be there before the last reload is sent, so the order is polled. Other
    // requests may fall in between, but these four must follow one another.
    ASSERT_TRUE(spinUntil([&] {
        return sentInOrder(from, {"PATCH " + path, "GET " + users(), test::kHostsList, "GET me"});
    }));

    // A declined question sends nothing.
    from = server->requests().size();
    press("hostPersonSuspend", "Suspend " + ada);
    answer(false);
    // There is nothing to wait for when no request is expected, so the event loop gets 100 ms in
    // which a stray PATCH would show up.
    test::runEventsFor(100);
    EXPECT_FALSE(sentSince(from).contains("PATCH " + path));

    press("hostPersonSuspend", "Suspend " + ada);
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(title(), "Suspend " + ada + " on " + name + "?");
    answer(true);
    expectNotice(ada + " is suspended on " + name + ".", HostsTone::done);
    // What the page calls suspended goes over the wire as `disabled`.
    EXPECT_EQ(lastSent("PATCH", path)->object().value("status").toString(), "disabled");
    ASSERT_TRUE(spinUntil([&] { return control("hostPersonRestore", "Restore " + ada); }));

    // Restoring asks nothing.
    from = server->requests().size();
    press("hostPersonRestore", "Restore " + ada);
    expectNotice(ada + " can work on " + name + " again.", HostsTone::done);
    // The notice came without `answer` being called, and no question is left standing.
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(lastSent("PATCH", path)->object().value("status").toString(), "active");
    // The search for the GET starts after the PATCH, so a reload from the earlier suspension
    // cannot satisfy it.
    ASSERT_TRUE(spinUntil([&] { return sentAfter(from, "PATCH " + path, "GET " + users()); }));
    ASSERT_TRUE(spinUntil([&] { return control("hostPersonSuspend", "Suspend " + ada); }));
}

TEST_F(HostPeopleActionsTest, SomeoneWhoJoinedAsRootIsFlaggedOnTheirRowAndInTheApproval) {
    addMember("u_grace", "grace@varnu.dev");
    // Joining is done on the server behind the app's back; the page learns of it only through the
    // reload pressed next.
    dev::joinHost(*server, demoHost().id, "u_grace", "root");
    press("hostPeopleReload");
    ASSERT_TRUE(spinUntil([&] { return control("hostPersonApprove", "Approve grace@varnu.dev"); }));
    EXPECT_EQ(rootRules().size(), 1);

    press("hostPersonApprove", "Approve grace@varnu.dev");
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    // Matched at the end, because the root paragraph follows the ordinary approval text rather
    // than replacing it.
    EXPECT_TRUE(message().endsWith(
        "\n\nThat UNIX user is root. Everything they open on this machine will run as root and "
        "every file it writes will be root-owned, which is usually not what anyone wants."))
        << message().toStdString();
    answer(true);
    expectNotice("grace@varnu.dev can now work on Dev box as root.", HostsTone::done);
    EXPECT_EQ(lastSent("PATCH", users() + "/u_grace")->object().value("status").toString(),
              "active");
}

// Denying a request frees the person to be mapped by hand; removing that mapping asks first.
TEST_F(HostPeopleActionsTest, DenyThenMapByHandThenRemove) {
    const QString ada = QStringLiteral("ada@varnu.dev");
    size_t from = server->requests().size();
    press("hostPersonDeny", "Deny " + ada);
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(title(), "Deny " + ada + " on Dev box?");
    answer(true);
    expectNotice("Request from " + ada + " denied.", HostsTone::done);
    // The request is deleted by the id of its row, `au_ada`, whereas a change of status addresses
    // the person, `u_ada`.
    const QString denied = "DELETE " + users() + "/au_ada";
    // The candidates are reloaded too, because someone who was denied becomes free to be mapped by
    // hand.
    ASSERT_TRUE(spinUntil([&] {
        return sentInOrder(from, {denied, "GET " + users(), "GET " + users() + "/candidates",
                                  test::kHostsList, "GET me"});
    }));
    ASSERT_TRUE(spinUntil([&] { return !control("hostPersonApprove", "Approve " + ada); }));

    // The candidates were reloaded with the denial: opening the form asks for none.
    from = server->requests().size();
    press("hostMappingToggle");
    choose("Ada Admin");
    EXPECT_FALSE(sentSince(from).contains("GET " + users() + "/candidates"));
    // Typed with blanks on both sides; the body checked below must carry plain `ci`.
    type("hostMappingUnix", " ci ");
    press("hostMappingMap");
    expectNotice(ada + " is mapped to ci (uid 1002) on Dev box.", HostsTone::done);
    EXPECT_EQ(lastSent("POST", users())->object(),
              (QJsonObject{{"userId", "u_ada"}, {"unixUsername", "ci"}}));
    ASSERT_TRUE(spinUntil([&] {
        return sentInOrder(from, {"POST " + users(), "GET " + users(),
                                  "GET " + users() + "/candidates", test::kHostsList, "GET me"});
    }));
    ASSERT_TRUE(spinUntil([&] { return control("hostPersonRemove", "Remove " + ada); }));
    // The form starts over once the mapping is made.
    ASSERT_TRUE(spinUntil([&] {
        // Looked up on every pass, since the page may replace its form while the answers land.
        auto* box = page->findChild<HostsMenuBox*>("hostMappingPerson");
        return box && box->choice().isEmpty() && field("hostMappingUnix")->text().isEmpty();
    }));

    // The new mapping's row id is given by the server, so it is asked for here. That is itself a
    // GET of the people, made before `from` is taken, and so is no part of the sequence checked
    // after the removal.
    const auto rows = runTask(agentUsers(services->api(), demoHost().id)).users;
    const auto mapped = std::find_if(rows.begin(), rows.end(),
                                     [](const AgentUserRow& r) { return r.userId == "u_ada"; });
    ASSERT_NE(mapped, rows.end());
    from = server->requests().size();
    press("hostPersonRemove", "Remove " + ada);
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(title(), "Remove " + ada + " from Dev box?");
    EXPECT_TRUE(message().startsWith("The mapping to ci is deleted."));
    answer(true);
    expectNotice(ada + " no longer has a mapping on Dev box.", HostsTone::done);
    ASSERT_TRUE(spinUntil([&] {
        return sentInOrder(from, {"DELETE " + users() + "/" + mapped->id, "GET " + users(),
                                  "GET " + users() + "/candidates"});
    }));
    ASSERT_TRUE(spinUntil([&] { return !control("hostPersonRemove", "Remove " + ada); }));
}

TEST_F(HostPeopleActionsTest, MappingToRootIsAskedAfterTrimmingAndTheMachinesWarningIsShown) {
    // Grace has a display name and the second member has none, so the person menu offers one by
    // name and the other by e-mail address.
    addMember("u_grace", "grace@varnu.dev", QStringLiteral("Grace"));
    addMember("u_lin", "lin@varnu.dev");
    press("hostMappingToggle");
    choose("Grace");
    // The blanks matter: the question must come up for `  root  ` too, so the name has to be
    // trimmed before it is compared with root.
    type("hostMappingUnix", "  root  ");
    size_t from = server->requests().size();
    press("hostMappingMap");
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(title(), "Map grace@varnu.dev to root on Dev box?");
    EXPECT_TRUE(message().startsWith("Every workspace they open will run as root"));
    answer(false);
    test::runEventsFor(100);
    EXPECT_FALSE(sentSince(from).contains("POST " + users()));

    // Declining starts the form over; confirmed, the trimmed name is what goes out.
    choose("Grace");
    type("hostMappingUnix", " root");
    press("hostMappingMap");
    answer(true);
    expectNotice("grace@varnu.dev is mapped to root (uid 0) on Dev box.", HostsTone::done);
    EXPECT_EQ(lastSent("POST", users())->object().value("unixUsername").toString(), "root");
    // One warning, although root was entered twice: the declined attempt left no mapping behind.
    ASSERT_TRUE(spinUntil([&] { return rootRules().size() == 1; }));

    // The machine may accept a mapping with a word of warning: the notice is that word, and
    // the reloads still run.
    from = server->requests().size();
    choose("lin@varnu.dev");
    type("hostMappingUnix", "demo");
    press("hostMappingMap");
    // The tone is `waiting` rather than `done`: the mapping was made, but the person should read
    // the remark. Since `demo` is not root, no question comes first.
    expectNotice("demo@varnu.dev also works as demo on this machine.", HostsTone::waiting);
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_TRUE(spinUntil([&] {
        return sentInOrder(from, {"POST " + users(), "GET " + users(),
                                  "GET " + users() + "/candidates", test::kHostsList});
    }));
}

TEST_F(HostPeopleActionsTest, InvitingByEmailWithdrawingAndTheLinkWhenNoMailWentOut) {
    const QString invitations = "agent/hosts/" + demoHost().id + "/invitations";
    // A marker on the clipboard, so that the check after sending can tell that a mail that went
    // out leaves the clipboard alone.
    QGuiApplication::clipboard()->setText("kept");
    press("hostInviteToggle");
    type("hostInviteEmail", " grace@example.com\t");
    type("hostInviteUnix", "ci ");
    size_t from = server->requests().size();
    press("hostInviteSend");
    expectNotice(
        "Invitation sent to grace@example.com. Nothing changes on Dev box until they "
        "accept.",
        HostsTone::done);
    EXPECT_EQ(lastSent("POST", invitations)->object(),
              (QJsonObject{{"email", "grace@example.com"}, {"unixUsername", "ci"}}));
    // Read from the server's own state: the mail was handed over there, whatever the page says.
    EXPECT_EQ(dev::demo(*server).sentEmails.back(), "host-invitation:grace@example.com");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    ASSERT_TRUE(
        spinUntil([&] { return sentAfter(from, "POST " + invitations, "GET " + invitations); }));
    const QString withdraw = "Withdraw the invitation to grace@example.com";
    ASSERT_TRUE(spinUntil([&] { return button("hostInviteWithdraw", withdraw); }));
    ASSERT_TRUE(spinUntil([&] {
        return field("hostInviteEmail")->text().isEmpty() &&
               field("hostInviteUnix")->text().isEmpty();
    }));

    from = server->requests().size();
    press("hostInviteWithdraw", withdraw);
    expectNotice("The invitation to grace@example.com was withdrawn.", HostsTone::done);
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_TRUE(spinUntil([&] {
        // The DELETE has to be the first request since `from`, so nothing is sent ahead of it. Its
        // path is matched by prefix because the invitation's own part of it is not known here.
        const QStringList sent = sentSince(from);
        return !sent.isEmpty() && sent.first().startsWith("DELETE " + invitations + "/") &&
               sent.contains("GET " + invitations);
    }));
    ASSERT_TRUE(spinUntil([&] { return !button("hostInviteWithdraw", withdraw); }));

    // Mail that could not go out: the link is on the clipboard, to be passed on by hand.
    type("hostInviteEmail", "lin@mail.invalid");
    type("hostInviteUnix", "ci");
    from = server->requests().size();
    press("hostInviteSend");
    expectNotice(
        "Could not send the email — the invitation link is on your clipboard. Pass it "
        "to lin@mail.invalid yourself.",
        HostsTone::waiting);
    // Only the beginning is compared, as the rest differs for each invitation. It also shows that
    // the marker set at the start has been replaced.
    EXPECT_TRUE(
        QGuiApplication::clipboard()->text().startsWith("https://varnu.dev/agent/invitations/"))
        << QGuiApplication::clipboard()->text().toStdString();
    ASSERT_TRUE(
        spinUntil([&] { return sentAfter(from, "POST " + invitations, "GET " + invitations); }));
    ASSERT_TRUE(spinUntil([&] {
        return button("hostInviteWithdraw", "Withdraw the invitation to lin@mail.invalid");
    }));
}

TEST_F(HostPeopleActionsTest, AcceptingAnInvitationFromTheSidebarThenEverythingReloadsInOrder) {
    // The demo person is invited to the demo host as ci; the host's display name is not its
    // host name, and the notice uses the display name.
    runTask(sendAgentInvitation(services->api(), demoHost().id,
                                SendAgentInvitationRequest{dev::DemoState::kDemoEmail, "ci"}));
    // The invitation was sent straight through the API, so the store does not list it until it is
    // refreshed.
    runTask(hosts().refresh());
    ASSERT_EQ(hosts().myInvites().size(), 1);
    // Copied before the press, because the invitation leaves the list once it is accepted.
    const QString token = hosts().myInvites().first().token;

    const size_t from = server->requests().size();
    pressInvitation(0);
    expectNotice("You can now work on Dev box as ci.", HostsTone::done);
    // A notice without a host id belongs to no machine's page; it is shown in the agents list,
    // where the invitation was.
    EXPECT_FALSE(hosts().notice()->hostId.has_value());
    const QString mine = QStringLiteral("GET agent/invitations/mine");
    // The invitations are expected twice, on either side of the hosts list. Each search starts
    // after the previous match, so one request cannot count for both: with the POST at 0, the
    // first must be at 1 or later, the hosts after it, and the second after those.
    ASSERT_TRUE(spinUntil([&] {
        return sentInOrder(from, {"POST agent/invitations/" + token + "/accept", mine,
                                  test::kHostsList, mine, "GET me"});
    }));
    // The token in the path says which invitation is meant; the request has no body.
    EXPECT_TRUE(lastSent("POST", "agent/invitations/" + token + "/accept")->body.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return hosts().myInvites().isEmpty(); }));
}

}  // namespace
}  // namespace varnu
