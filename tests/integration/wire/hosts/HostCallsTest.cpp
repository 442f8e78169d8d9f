// The host-area calls against the devserver: keys and trust, host operations, people and
// invitations, enrolment, repositories, and the file system through the client.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonDocument>

#include "../DomainFixture.h"
#include "devserver/HostKeys.h"
#include "devserver/HostSimulation.h"
#include "devserver/Sandbox.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireAgentUsers.h"
#include "wire/WireEnrolment.h"
#include "wire/WireFiles.h"
#include "wire/WireHosts.h"
#include "wire/WireRepositories.h"
#include "wire/WireTrust.h"

namespace varnu {
namespace {

using test::runTask;

// Drives the typed host calls through the life of a demo host: confirming its key, operating it,
// mapping people to its Unix accounts, enrolling agents, registering repositories and reaching its
// files. Each test checks the decoded answer and, where the form matters, the request that was
// sent. Server state is read directly through demoState, dev::demo and the sandbox to confirm that
// a change really happened. Some refusals come from the server with a status and code, others from
// the client before sending or while decoding, and the tests keep these apart.
class HostCallsTest : public test::DomainFixture {
protected:
    const QString host = dev::DemoState::kDemoHostId;
    // Text that is not a JSON object also gives an empty object here, so a test that must tell
    // "{}" from an empty body compares the raw body instead.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(lastRequest().body).object(); }
};

TEST_F(HostCallsTest, KeysAndTrustRoundTrip) {
    const HostPubkeyResponse keys = runTask(hostPubkey(*client, host));
    // Both values are optional and are dereferenced below, so the test cannot go on without them.
    ASSERT_TRUE(keys.x25519 && keys.fingerprint);
    EXPECT_EQ(*keys.fingerprint, dev::hostKeys(*server, host).fingerprint);
    const HostPubkeyResponse laptop = runTask(hostPubkey(*client, "h_laptop"));
    // A host without a key still gives a successful answer; the field is simply absent.
    EXPECT_FALSE(laptop.x25519.has_value());

    EXPECT_FALSE(runTask(hostTrust(*client, host)).trusted);
    // The fingerprint is passed in upper case on purpose, to show that the client changes it to
    // lower case before sending.
    const TrustHostResponse stored = runTask(trustHost(*client, host, keys.fingerprint->toUpper()));
    EXPECT_TRUE(stored.ok);
    EXPECT_EQ(lastBody(), (QJsonObject{{"fingerprint", *keys.fingerprint}}));  // lower case
    const HostTrustResponse trust = runTask(hostTrust(*client, host));
    EXPECT_TRUE(trust.trusted);
    EXPECT_EQ(trust.fingerprint, keys.fingerprint);

    // Sixty-four "a" characters have the right length for a SHA-256 in hex but belong to no key
    // here. The same text sent for the laptop gets another code, because that host has no key to
    // compare with.
    EXPECT_EQ(failure(trustHost(*client, host, QString(64, 'a'))).code, kFingerprintMismatch);
    EXPECT_EQ(failure(trustHost(*client, "h_laptop", QString(64, 'a'))).code,
              kHostHasNoX25519KeyYet);
}

TEST_F(HostCallsTest, AConfirmationCountsOnlyWhenTheControlPlaneSaysItStoredIt) {
    struct Case {
        const char* answer;
        const char* code;
    };
    // All four answers arrive with status 200. The first two can be read but do not say that trust
    // was stored, and a missing "ok" counts the same as false. The last two cannot be read: "soon"
    // is not a date, and it spoils the whole answer even though "ok" is true.
    for (const Case& c : {Case{R"({"ok":false})", "trust_not_stored"},
                          Case{"{}", "trust_not_stored"}, Case{"not json", "decode_failed"},
                          Case{R"({"ok":true,"confirmedAt":"soon"})", "decode_failed"}}) {
        SCOPED_TRACE(c.answer);
        answerNext("POST", "me/hosts/{id}/trust", c.answer);
        const APIError e = failure(trustHost(*client, host, QString(64, 'a')));
        EXPECT_EQ(e.status, 200);
        EXPECT_EQ(e.code, c.code);
    }
}

TEST_F(HostCallsTest, NicknameUpdatePingAndBrowseRoots) {
    runTask(renameHost(*client, host, QString("Box")));
    EXPECT_EQ(demoState().host(host)->nickname, "Box");
    runTask(renameHost(*client, host, std::nullopt));
    // Clearing a nickname sends an explicit null. Leaving the key out, as other calls do for
    // absent options, would not say that it should be removed.
    EXPECT_EQ(lastBody(), (QJsonObject{{"nickname", QJsonValue::Null}}));
    EXPECT_FALSE(demoState().host(host)->nickname.has_value());

    // The demo host has live workspaces, so an upgrade is refused unless it is forced.
    EXPECT_EQ(failure(upgradeHost(*client, host, false)).code, "has_live_workspaces");
    runTask(upgradeHost(*client, host, true));
    EXPECT_EQ(lastBody(), (QJsonObject{{"force", true}}));

    const HostPingResponse ping = runTask(pingHost(*client, host));
    EXPECT_TRUE(ping.ok);
    EXPECT_EQ(lastRequest().body, "{}");
    EXPECT_EQ(failure(pingHost(*client, "h_laptop")).status, 504);
    // The route and status are fine, but the round-trip time of 1.5 is not a whole number. The
    // failure surfaces as a DecodeError, so it is checked by type and not through failure.
    answerNext("POST", "agent/hosts/{id}/ping", R"({"ok":true,"rttMs":1.5})");
    EXPECT_THROW(runTask(pingHost(*client, host)), DecodeError);

    runTask(setBrowseRoots(*client, host, {"/srv/shared", "/opt/data"}));
    EXPECT_EQ(runTask(browseRoots(*client, host)).roots,
              (std::vector<QString>{"/srv/shared", "/opt/data"}));
    // Setting the roots replaces the whole list, so an empty list clears it.
    runTask(setBrowseRoots(*client, host, {}));
    EXPECT_TRUE(runTask(browseRoots(*client, host)).roots.empty());
    EXPECT_EQ(failure(setBrowseRoots(*client, host, {"/srv/../etc"})).code, "invalid_root");
}

TEST_F(HostCallsTest, PeopleAreMappedApprovedSuspendedAndRemoved) {
    AgentUsersResponse users = runTask(agentUsers(*client, host));
    ASSERT_EQ(users.users.size(), 2u);
    const auto pending = std::find_if(users.users.begin(), users.users.end(),
                                      [](const AgentUserRow& r) { return r.status == "pending"; });
    ASSERT_NE(pending, users.users.end());
    // The row's id and the person's id have to differ for this test to mean anything: the status
    // change below is addressed by userId and the removal by id. If they were equal, mixing them
    // up would go unnoticed.
    ASSERT_NE(pending->id, pending->userId);

    runTask(setAgentUserStatus(*client, host, pending->userId, "active"));
    EXPECT_EQ(lastLine(), "PATCH agent/hosts/" + host + "/users/" + pending->userId);
    EXPECT_EQ(lastBody(), (QJsonObject{{"status", "active"}}));
    runTask(removeAgentUser(*client, host, pending->id));
    EXPECT_EQ(lastLine(), "DELETE agent/hosts/" + host + "/users/" + pending->id);
    EXPECT_TRUE(lastRequest().body.isEmpty());
    EXPECT_EQ(runTask(agentUsers(*client, host)).users.size(), 1u);

    const auto candidates = runTask(agentUserCandidates(*client, host)).candidates;
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].userId, "u_ada");
    // The Unix account has to exist on the host already; an unknown name is refused, not created.
    EXPECT_EQ(failure(addAgentUser(*client, host, AddAgentUserRequest{"u_ada", "nobody"})).code,
              "unix_user_not_found");
    const AddAgentUserResponse added =
        runTask(addAgentUser(*client, host, AddAgentUserRequest{"u_ada", "demo"}));
    EXPECT_EQ(added.unixUid, 1000);
    EXPECT_TRUE(added.warning.has_value());  // demo is the demo user's account too

    // An owner mapping somebody by hand may hand out root (an invitation never does).
    runTask(removeAgentUser(*client, host, added.id));
    // The mapping made above is removed first, by its own id, so this one starts from a person who
    // is not mapped. User id 0 is root.
    const AddAgentUserResponse root =
        runTask(addAgentUser(*client, host, AddAgentUserRequest{"u_ada", "root"}));
    EXPECT_EQ(root.unixUid, 0);
}

TEST_F(HostCallsTest, HostInvitationsAreSentListedAcceptedAndWithdrawn) {
    const SendAgentInvitationResponse sent = runTask(
        sendAgentInvitation(*client, host, SendAgentInvitationRequest{"ada@varnu.dev", "ci"}));
    EXPECT_TRUE(sent.emailSent);
    EXPECT_FALSE(sent.acceptUrl.isEmpty());
    // The server keeps a list of the mails it would have sent, which shows the kind of mail and
    // its recipient.
    EXPECT_EQ(dev::demo(*server).sentEmails.back(), "host-invitation:ada@varnu.dev");
    EXPECT_EQ(
        failure(sendAgentInvitation(*client, host, SendAgentInvitationRequest{"x@y.dev", "root"}))
            .code,
        "root_not_allowed");
    // Still one: the refused invitation for root left nothing behind.
    EXPECT_EQ(runTask(agentInvitations(*client, host)).invitations.size(), 1u);

    APIClient& ada = signInOther();
    const auto mine = runTask(myAgentInvitations(ada)).invitations;
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].hostname, "devbox");
    EXPECT_EQ(mine[0].unixUsername, "ci");
    // The person invited accepts with the token from their own list, while the inviter withdraws
    // by id further down.
    runTask(acceptAgentInvitation(ada, mine[0].token));
    EXPECT_TRUE(lastRequest().body.isEmpty());
    EXPECT_TRUE(runTask(agentInvitations(*client, host)).invitations.empty());

    // Mail that cannot go out leaves the link to the inviter.
    const size_t mails = dev::demo(*server).sentEmails.size();
    const SendAgentInvitationResponse again = runTask(
        sendAgentInvitation(*client, host, SendAgentInvitationRequest{"x@mail.invalid", "ci"}));
    // The ".invalid" domain is reserved and cannot receive mail. The invitation is still created
    // and the call succeeds, so a caller has to look at emailSent to know that the link must be
    // passed on by hand.
    EXPECT_FALSE(again.emailSent);
    EXPECT_FALSE(again.acceptUrl.isEmpty());
    EXPECT_EQ(dev::demo(*server).sentEmails.size(), mails);
    runTask(withdrawAgentInvitation(*client, host, again.id));
    EXPECT_EQ(lastLine(), "DELETE agent/hosts/" + host + "/invitations/" + again.id);
    // Withdrawing is not idempotent: a second attempt finds nothing and answers 404.
    EXPECT_EQ(failure(withdrawAgentInvitation(*client, host, again.id)).status, 404);
    EXPECT_EQ(
        failure(sendAgentInvitation(*client, host, SendAgentInvitationRequest{"x@y.dev", "root"}))
            .status,
        403);
}

TEST_F(HostCallsTest, EnrolmentTokensAndDeviceCodes) {
    const AgentTokenResponse enrol = runTask(mintEnrollmentToken(*client));
    EXPECT_TRUE(enrol.installCommand.has_value());
    EXPECT_EQ(lastRequest().body, "{}");
    EXPECT_EQ(lastRequest().headers.value("content-type"), "application/json");
    const AgentTokenResponse join = runTask(mintJoinToken(*client, host));
    // Only an enrolment token comes with an install command; a join token is for a host that is
    // already known.
    EXPECT_FALSE(join.installCommand.has_value());
    EXPECT_GT(join.expiresAt, QDateTime::currentDateTimeUtc());

    // Looking at a code does not use it up: the approval of the same code below still succeeds.
    const DeviceCodePeekResponse peek = runTask(peekDeviceCode(*client, "ABCD-1234"));
    EXPECT_EQ(peek.kind, DeviceCodeKind::enroll);
    EXPECT_EQ(lastRequest().query.toString(), "code=ABCD-1234");
    const ApproveDeviceResponse enrolled = runTask(approveDeviceCode(*client, "ABCD-1234"));
    EXPECT_TRUE(enrolled.ok);
    // Passes both for false and for an absent value, since an empty optional is unequal to true.
    EXPECT_NE(enrolled.joined, true);
    ASSERT_TRUE(enrolled.agentHostId.has_value());
    EXPECT_NE(demoState().host(*enrolled.agentHostId), nullptr);
    EXPECT_EQ(failure(approveDeviceCode(*client, "ABCD-1234")).code, "device_code_used");

    const DeviceCodePeekResponse joinPeek = runTask(peekDeviceCode(*client, "JOIN-5678"));
    EXPECT_EQ(joinPeek.kind, DeviceCodeKind::join);
    ASSERT_TRUE(joinPeek.joinHost.has_value());
    const ApproveDeviceResponse joined = runTask(approveDeviceCode(*client, "JOIN-5678"));
    EXPECT_EQ(joined.joined, true);
    // Approving a join code does not let the person in at once; the answer says that the approval
    // is still pending.
    EXPECT_EQ(joined.pendingApproval, true);

    EXPECT_EQ(failure(peekDeviceCode(*client, "NOPE")).status, 404);
    // An expired code is told apart from an unknown one, which is a plain 404.
    EXPECT_EQ(failure(approveDeviceCode(*client, "OLD-0000")).code, "device_code_expired");
}

// A minted token lets an agent in for fifteen minutes, once: after that the agent is refused.
TEST_F(HostCallsTest, EnrolmentAndJoinTokensExpireAfterFifteenMinutes) {
    const QDateTime minted = QDateTime::currentDateTimeUtc();
    const AgentTokenResponse enrol = runTask(mintEnrollmentToken(*client));
    // The time was taken before the call, so the expiry is allowed five seconds either way around
    // 900 seconds.
    EXPECT_LE(enrol.expiresAt, minted.addSecs(15 * 60 + 5));
    EXPECT_GE(enrol.expiresAt, minted.addSecs(15 * 60 - 5));
    const qsizetype hostsBefore = runTask(fetchAgentHosts(*client)).hosts.size();
    // The last argument is the moment at which the token is redeemed, so no test has to wait. The
    // limit itself is already too late: redeeming exactly at expiresAt is refused.
    EXPECT_EQ(dev::redeemAgentToken(*server, enrol.token, "late-box", enrol.expiresAt), 410);
    EXPECT_EQ(dev::redeemAgentToken(*server, enrol.token, "late-box", enrol.expiresAt.addSecs(60)),
              410);
    EXPECT_EQ(runTask(fetchAgentHosts(*client)).hosts.size(), hostsBefore);
    // The refused attempts did not use up the token; one second before the limit it still works
    // and adds one host.
    EXPECT_EQ(dev::redeemAgentToken(*server, enrol.token, "new-box", enrol.expiresAt.addSecs(-1)),
              201);
    EXPECT_EQ(runTask(fetchAgentHosts(*client)).hosts.size(), hostsBefore + 1);
    // The moment is still inside the time limit, so this refusal is about the second use: 409,
    // where an expired token gives 410.
    EXPECT_EQ(dev::redeemAgentToken(*server, enrol.token, "new-box", enrol.expiresAt.addSecs(-1)),
              409);

    const AgentTokenResponse join = runTask(mintJoinToken(*client, host));
    // The name is left empty, as a join token already belongs to a host.
    EXPECT_EQ(dev::redeemAgentToken(*server, join.token, {}, join.expiresAt.addSecs(1)), 410);
    EXPECT_EQ(dev::redeemAgentToken(*server, join.token, {}, join.expiresAt.addSecs(-60)), 201);
    EXPECT_EQ(dev::redeemAgentToken(*server, "enr_unknown", {}, minted), 404);
}

TEST_F(HostCallsTest, RepositoriesAreListedAndRegisteredOnce) {
    const auto repos = runTask(repositories(*client)).repositories;
    ASSERT_FALSE(repos.empty());
    EXPECT_EQ(repos[0].path, dev::Sandbox::demoProject());

    const Repository notes = runTask(registerRepository(
        *client, host, RegisterRepositoryRequest{"notes", "/home/demo/notes", "use", {}, {}, {}}));
    EXPECT_EQ(notes.agentHost.id, host);
    QStringList keys = lastBody().keys();
    keys.sort();
    // The three options left empty do not appear in the body at all, not even as null.
    EXPECT_EQ(keys, (QStringList{"mode", "name", "path"}));
    const APIError twice = failure(registerRepository(
        *client, host, RegisterRepositoryRequest{"notes", "/home/demo/notes", "use", {}, {}, {}}));
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.code, "repo_already_registered");
    // The refusal names the repository that already exists, so a caller can go on with that one.
    // Both the body and the id are optional and have to be there before the comparison below.
    ASSERT_TRUE(twice.body && twice.body->repositoryId);
    EXPECT_EQ(*twice.body->repositoryId, notes.id);
    EXPECT_EQ(failure(registerRepository(*client, host,
                                         RegisterRepositoryRequest{"x", "/etc", "use", {}, {}, {}}))
                  .code,
              "path_not_allowed");
}

TEST_F(HostCallsTest, FilesThroughTheClientStayInsideTheSandbox) {
    const FSBrowseResponse home = runTask(browseHost(*client, host, std::nullopt));
    EXPECT_EQ(home.path, "/home/demo");
    EXPECT_FALSE(home.parent.has_value());
    // No path means no parameter: the server picks the home folder, which has no parent to go up
    // to.
    EXPECT_FALSE(lastRequest().query.hasQueryItem("path"));
    const FSBrowseResponse project =
        runTask(hostListing(*client, host, dev::Sandbox::demoProject()));
    EXPECT_TRUE(project.isGitRepo);
    const FSFileResponse file = runTask(readHostFile(*client, host, "/home/demo/notes/todo.md", 6));
    EXPECT_EQ(file.content, "- read");
    EXPECT_TRUE(file.truncated);
    EXPECT_EQ(lastRequest().query.toString(), "maxBytes=6&path=/home/demo/notes/todo.md");

    // The space and the plus sign have to come back unchanged; decoding a plus as a space would
    // give another folder.
    const FSPathResponse made =
        runTask(makeHostFolder(*client, host, MkdirRequest{"/home/demo", "a b+c"}));
    EXPECT_EQ(made.path, "/home/demo/a b+c");
    const FSPathResponse copy = runTask(duplicateHostFolder(
        *client, host, DuplicateRequest{"/home/demo/notes", "/home/demo", "n2"}));
    EXPECT_TRUE(QFileInfo::exists(dev::sandbox(*server).localPath(copy.path + "/todo.md")));

    struct Case {
        const char* path;
        int status;
        const char* code;
    };
    // The last path begins in the folder made above and climbs three levels, past "/home/demo" and
    // "/home" to "/". That the folder exists does not help: the ".." is what gets it refused.
    for (const Case& c :
         {Case{"/home/demo/../../etc", 403, "traversal_forbidden"},
          Case{"/etc", 403, "path_not_allowed"}, Case{"/home/demo/escape", 403, "path_not_allowed"},
          Case{"/home/demo/a b+c/../../..", 403, "traversal_forbidden"}}) {
        SCOPED_TRACE(c.path);
        const APIError e = failure(browseHost(*client, host, QString(c.path)));
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.code, c.code);
        // Reading a file below each refused folder gets the same status as browsing it.
        EXPECT_EQ(failure(readHostFile(*client, host, QString(c.path) + "/x")).status, c.status);
    }
    // Host identifiers are one segment; dots are refused before anything is sent.
    const qsizetype sent = server->log().size();
    for (const char* id : {"..", ".", ""})
        EXPECT_EQ(failure(browseHost(*client, id, std::nullopt)).code, "invalid_request");
    EXPECT_EQ(server->log().size(), sent);
    // The slashes stay inside the one segment, so this asks for a host of that odd name, and no
    // such host exists.
    EXPECT_EQ(failure(browseHost(*client, "h_demo/fs/browse", std::nullopt)).status, 404);
}

}  // namespace
}  // namespace varnu
