// Every action of a host's page, and accepting an invitation, refused once by the development
// control plane: the person reads the sentence the refusal comes to, nothing is reloaded as
// after a success, and nothing is lost — the rows, the invitations and what was typed stay.
#include <gtest/gtest.h>

#include <functional>

#include "HostPageFixture.h"
#include "devserver/HostSimulation.h"
#include "features/hosts/ui/HostsRule.h"
#include "wire/WireAgentUsers.h"

namespace varnu {
namespace {

using test::runTask;
using test::spinUntil;

class HostActionFailuresTest : public test::HostPageFixture {};

// Runs a table of refusals over one page and one server, in order. That works because a refusal
// must leave everything in place: the controls a later case presses have to survive the earlier
// ones.
TEST_F(HostActionFailuresTest, ARefusalSaysWhyAndLosesNothing) {
    const AgentHost host = demoHost();
    const QString users = "agent/hosts/" + host.id + "/users";
    const QString invitations = "agent/hosts/" + host.id + "/invitations";
    const QString noUnixUser = QStringLiteral(
        "There's no UNIX account by that name on the machine. Create it there first, then map it.");
    // Someone suspended, someone to map, an invitation out, and one for the demo person.
    addMember("u_grace", "grace@varnu.dev");
    addMember("u_lin", "lin@varnu.dev");
    // Joined as a member of the host first and then disabled, which is the state in which the page
    // offers Restore.
    dev::joinHost(*server, host.id, "u_grace", "ci");
    runTask(setAgentUserStatus(services->api(), host.id, "u_grace", "disabled"));
    runTask(sendAgentInvitation(services->api(), host.id,
                                SendAgentInvitationRequest{"kim@example.com", "ci"}));
    // Addressed to the signed-in person, so it turns up among their own invitations. The last case
    // accepts it and expects that list still to hold one entry.
    runTask(sendAgentInvitation(services->api(), host.id,
                                SendAgentInvitationRequest{dev::DemoState::kDemoEmail, "ci"}));
    // The set-up above spoke to the server directly, so the host list and the people list are
    // fetched again. The two toggles then open the forms whose fields the cases type into.
    runTask(hosts().refresh());
    press("hostPeopleReload");
    press("hostInviteToggle");
    press("hostMappingToggle");
    // Waits for one control from each of three lists, people, invitations and orphan sessions, so
    // that no case starts on a half-loaded page.
    ASSERT_TRUE(spinUntil([&] {
        return control("hostPersonRestore", "Restore grace@varnu.dev") &&
               button("hostInviteWithdraw", "Withdraw the invitation to kim@example.com") &&
               button("hostCloseOrphan", "Close session w_gone");
    }));

    struct Case {
        const char* action;
        std::function<void()> refuse;  // scripts the refusal, unless the input is refused
        std::function<void()> act;     // presses as a person would
        QString sentence;
        std::optional<QString> detail;
        // Matched as a prefix. Withdrawing and accepting put an invitation id or token in the path
        // that the test does not know, so those entries stop at the slash before it.
        QString refused;             // the request that was refused
        // Compared as a whole request, unlike the prefix above; an empty string turns the check
        // off.
        QString reload;              // what a success would reload, and a refusal must not
        // Polled until it holds, so it may run many times and must not change anything.
        std::function<bool()> kept;  // nothing was lost
        bool forHost = true;         // the notice belongs to the host
    };
    const std::vector<Case> cases = {
        {"approve",
         [&] {
             // Routes are scripted by their template, while the refused request below is written
             // with the real ids. Only a code is given, and the sentence expected is the one the
             // client has for agent_not_connected.
             server->failNext("PATCH", "agent/hosts/{id}/users/{userId}", 409,
                              "agent_not_connected");
         },
         [&] {
             press("hostPersonApprove", "Approve ada@varnu.dev");
             answer(true);
         },
         "That machine isn't connected right now. It'll work again as soon as the agent "
         "reconnects.",
         std::nullopt, "PATCH " + users + "/u_ada", "GET " + users,
         [&] { return control("hostPersonApprove", "Approve ada@varnu.dev"); }},
        {"deny", [&] { server->failNext("DELETE", "agent/hosts/{id}/users/{rowId}", 500, ""); },
         [&] {
             // Denying deletes by the row id au_ada, whereas approving patches by the user id
             // u_ada. With neither code nor message in the answer, the sentence falls back on the
             // status.
             press("hostPersonDeny", "Deny ada@varnu.dev");
             answer(true);
         },
         "Varnu answered HTTP 500.", std::nullopt, "DELETE " + users + "/au_ada", "GET " + users,
         [&] { return control("hostPersonDeny", "Deny ada@varnu.dev"); }},
        {"suspend",
         [&] {
             // Both a code and a message are sent, and the message is what the person reads. The
             // restore case sends the same code alone, and there the bare code is shown.
             server->failNext("PATCH", "agent/hosts/{id}/users/{userId}", 403, "not_host_admin",
                              "Only the machine's owner may do that.");
         },
         [&] {
             press("hostPersonSuspend", "Suspend demo@varnu.dev");
             answer(true);
         },
         "Only the machine's owner may do that.", std::nullopt, "PATCH " + users + "/u_demo",
         "GET " + users, [&] { return control("hostPersonSuspend", "Suspend demo@varnu.dev"); }},
        {"restore",
         [&] {
             server->failNext("PATCH", "agent/hosts/{id}/users/{userId}", 403, "not_host_admin");
         },
         [&] { press("hostPersonRestore", "Restore grace@varnu.dev"); }, "not_host_admin",
         std::nullopt, "PATCH " + users + "/u_grace", "GET " + users,
         [&] { return control("hostPersonRestore", "Restore grace@varnu.dev"); }},
        {"remove",
         [&] {
             server->failNext("DELETE", "agent/hosts/{id}/users/{rowId}", 404,
                              "agent_user_not_found", "no such mapping");
         },
         [&] {
             press("hostPersonRemove", "Remove demo@varnu.dev");
             answer(true);
         },
         "no such mapping", std::nullopt, "DELETE " + users + "/au_demo", "GET " + users,
         [&] { return control("hostPersonRemove", "Remove demo@varnu.dev"); }},
        {"send an invitation", [] {},
         [&] {
             // Nothing is scripted here: the simulated machine itself refuses nobody, a name it
             // has no UNIX user for. The notice has the client's own sentence, and the server's
             // words go into the detail.
             type("hostInviteEmail", "lin@example.com");
             type("hostInviteUnix", "nobody");
             press("hostInviteSend");
         },
         noUnixUser, QStringLiteral("no such UNIX user on the machine"), "POST " + invitations,
         "GET " + invitations,
         [&] {
             return field("hostInviteEmail")->text() == "lin@example.com" &&
                    field("hostInviteUnix")->text() == "nobody";
         }},
        {"withdraw an invitation",
         [&] {
             server->failNext("DELETE", "agent/hosts/{id}/invitations/{invitationId}", 502, "", "");
         },
         [&] { press("hostInviteWithdraw", "Withdraw the invitation to kim@example.com"); },
         "Varnu answered HTTP 502.", std::nullopt, "DELETE " + invitations + "/",
         "GET " + invitations,
         [&] {
             return button("hostInviteWithdraw", "Withdraw the invitation to kim@example.com") !=
                    nullptr;
         }},
        {"map by hand", [] {},
         [&] {
             // Lin was added as a member but never joined to this host, which leaves her free to
             // be mapped.
             choose("lin@varnu.dev");
             type("hostMappingUnix", "Root");  // not the word root: asked nothing
             press("hostMappingMap");
         },
         noUnixUser, QStringLiteral("no such UNIX user on the machine"), "POST " + users,
         "GET " + users,
         [&] {
             // The box is looked up again after the refusal, and one that has vanished counts as a
             // lost choice.
             auto* box = page->findChild<HostsMenuBox*>("hostMappingPerson");
             return box && box->choice() == "lin@varnu.dev" &&
                    field("hostMappingUnix")->text() == "Root";
         }},
        {"close an orphan session",
         [&] {
             // The same code as in the approve case, yet another sentence is expected, so the
             // wording depends on the action as well as on the code.
             server->failNext("POST", "agent/hosts/{id}/orphans/{workspaceId}/close", 409,
                              "agent_not_connected");
         },
         [&] {
             press("hostCloseOrphan", "Close session w_gone");
             answer(true);
         },
         "The agent went offline. Reconnect it and try again.", std::nullopt,
         // Its list is looked at again after a failure too: whether the session went away.
         "POST agent/hosts/" + host.id + "/orphans/w_gone/close", "",
         [&] { return button("hostCloseOrphan", "Close session w_gone") != nullptr; }},
        {"leave", [&] { server->failNext("POST", "agent/hosts/{id}/leave", 503, "", ""); },
         [&] {
             press("hostLeave");
             answer(true);
         },
         "Varnu answered HTTP 503.", std::nullopt, "POST agent/hosts/" + host.id + "/leave",
         test::kHostsList, [&] { return button("hostLeave") != nullptr; }},
        {"accept an invitation",
         [&] {
             // Accepting is not tied to the host of this page, so the case ends with false and its
             // notice must carry no host id.
             server->failNext("POST", "agent/invitations/{token}/accept", 410, "invitation_expired",
                              "this invitation expired");
         },
         [&] { pressInvitation(0); }, "this invitation expired", std::nullopt,
         "POST agent/invitations/", "GET agent/invitations/mine",
         [&] { return hosts().myInvites().size() == 1; }, false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Cleared before acting, because the wait below is for a notice to exist and one left by
        // the previous case would end it too soon.
        hosts().setNotice(std::nullopt);
        // Marks where this case's requests begin, so that those of earlier cases cannot be
        // mistaken for its own.
        const size_t from = server->requests().size();
        c.refuse();
        c.act();
        ASSERT_TRUE(spinUntil([&] { return hosts().notice().has_value(); }));
        EXPECT_EQ(hosts().notice()->text, c.sentence);
        EXPECT_EQ(hosts().notice()->detail, c.detail);
        EXPECT_EQ(hosts().notice()->tone, HostsTone::failed);
        EXPECT_EQ(hosts().notice()->hostId,
                  c.forHost ? std::optional<QString>(host.id) : std::nullopt);
        if (c.forHost) {
            // The model has its notice before the page need have drawn it, so the widget is waited
            // for separately.
            ASSERT_TRUE(spinUntil([&] { return page->findChild<HostsRule*>("hostNotice"); }));
            EXPECT_EQ(page->findChild<HostsRule*>("hostNotice")->text(), c.sentence);
        }
        // Give a reload that should not come the time to show itself.
        test::runEventsFor(150);
        const QStringList sent = sentSince(from);
        const auto refused = std::find_if(
            sent.begin(), sent.end(), [&](const QString& r) { return r.startsWith(c.refused); });
        // Has to stop the test on failure, since the search below starts one past this position
        // and would otherwise run beyond the end.
        ASSERT_NE(refused, sent.end()) << sent.join("\n").toStdString();
        if (!c.reload.isEmpty()) {
            // Looks only behind the refused request. A list fetched before it is harmless: GET
            // users then PATCH passes, while PATCH then GET users fails.
            EXPECT_FALSE(std::any_of(refused + 1, sent.end(), [&](const QString& r) {
                return r == c.reload;
            })) << sent.join("\n").toStdString();
        }
        EXPECT_TRUE(spinUntil(c.kept));
    }
}

}  // namespace
}  // namespace varnu
