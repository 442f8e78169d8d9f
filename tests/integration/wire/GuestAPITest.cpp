/*
 * Runs the signed-out client's calls against the in-process server and checks both sides of the
 * exchange. Writes are judged by the request the server recorded and by the state it changed,
 * reads by the decoded records, and failures by the fields of the APIError thrown. The API base is
 * global, so the fixture swaps it in for each test and restores it before the server is torn down.
 */
#include <gtest/gtest.h>

#include "devserver/DemoState.h"
#include "support/DevServerFixture.h"
#include "support/RunTask.h"
#include "wire/Endpoints.h"
#include "wire/GuestAPI.h"

namespace varnu {
namespace {

using test::runTask;

class GuestAPITest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        m_savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
    }
    void TearDown() override {
        Endpoints::setApiBaseForTesting(m_savedBase);
        DevServerFixture::TearDown();
    }
    // Returns a copy of the newest recorded request; at least one must have been recorded, since
    // back() on an empty list is undefined.
    dev::Request last() const { return server->requests().back(); }
    GuestAPI guest;
    QUrl m_savedBase;
};

TEST_F(GuestAPITest, WritesCarryJsonAndNoCredentials) {
    runTask(guest.signUp("new-person@varnu.dev", "long-enough-1", "", "VARNU-BETA"));
    const auto signup = dev::bodyAs<SignupRequest>(last());
    ASSERT_TRUE(signup);
    EXPECT_FALSE(signup->displayName);  // empty travels as absent
    EXPECT_EQ(signup->inviteCode, "VARNU-BETA");
    EXPECT_EQ(last().headers.value("content-type"), "application/json");
    EXPECT_FALSE(last().headers.contains("authorization"));
    EXPECT_FALSE(last().headers.contains("cookie"));

    runTask(guest.requestPasswordReset("demo@varnu.dev"));  // 204, empty body: success
    runTask(guest.confirmPasswordReset("reset-demo", "another-pass-1"));
    const QJsonObject confirm = last().object();
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever order the client
    // wrote them in. Comparing the whole list also catches an extra field.
    EXPECT_EQ(confirm.keys(), (QStringList{"newPassword", "token"}));
    // Reads the server's own state, which shows that the reset took effect and not merely that the
    // call succeeded.
    EXPECT_EQ(dev::demo(*server).userByEmail("demo@varnu.dev")->password, "another-pass-1");
    runTask(guest.resendVerification("new-person@varnu.dev"));
}

TEST_F(GuestAPITest, ReadsDecodeTheirRecords) {
    const InvitationPreview invitation =
        runTask(guest.invitationPreview(dev::DemoState::kDemoInvitationToken));
    EXPECT_EQ(invitation.accountName, "Demo Organisation");
    EXPECT_TRUE(last().body.isEmpty());
    EXPECT_FALSE(last().headers.contains("content-type"));
    EXPECT_TRUE(runTask(guest.checkBetaInvite("VARNU-BETA")).valid);
    EXPECT_EQ(runTask(guest.checkBetaInvite("USED-CODE")).reason, "used");
    // The demo seeds one degraded component, with 90 days of history and two incidents.
    const PublicStatusResponse status = runTask(guest.publicStatus());
    EXPECT_EQ(status.overall, "degraded");
    // An assertion and not an expectation, because the lines below index component 1 and must not
    // run on a shorter list.
    ASSERT_EQ(status.components.size(), 3u);
    EXPECT_EQ(status.components[1].currentStatus, "degraded");
    EXPECT_EQ(status.components[1].days.size(), 90u);
    EXPECT_EQ(status.incidents.size(), 2u);

    // A 200 with an empty body passes the status check but holds no record to decode, so the error
    // keeps status 200 and carries its own code.
    server->scriptNext("GET", "public/status", dev::Script{dev::Response::empty(200), 0, {}, {}});
    try {
        runTask(guest.publicStatus());
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status, 200);
        EXPECT_EQ(e.code, "decode_failed");
    }
}

TEST_F(GuestAPITest, FailuresAndRefusedIdentifiers) {
    dev::Response limited = dev::Response::json(QJsonObject{{"error", "rate_limited"}}, 429);
    // The header's text "30" must come out as the number 30 in the error's retryAfter.
    limited.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "30"));
    server->scriptNext("POST", "auth/resend-verification", dev::Script{limited, 0, {}, {}});
    try {
        runTask(guest.resendVerification("x@varnu.dev"));
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status, 429);
        EXPECT_EQ(e.retryAfter, 30);
    }
    // Failures are scripted by route pattern, with {token} standing for whichever token the
    // request carries.
    server->failNext("GET", "invitations/{token}", 401, "unauthenticated");
    EXPECT_THROW(runTask(guest.invitationPreview(dev::DemoState::kDemoInvitationToken)), APIError);

    // A token that would climb out of its path segment is refused before sending.
    const auto sent = server->log().size();
    // Both are dot segments, which URL normalisation removes even when the dots are
    // percent-encoded, so escaping can't keep them as tokens.
    for (const char* token : {"..", "."}) {
        try {
            runTask(guest.invitationPreview(token));
            FAIL();
        } catch (const APIError& e) {
            EXPECT_EQ(e.code, "invalid_request");
        }
    }
    // An unchanged log size proves that the error arose in the client and neither request reached
    // the server.
    EXPECT_EQ(server->log().size(), sent);
    // Anything else stays one segment.
    EXPECT_THROW(runTask(guest.invitationPreview("../me")), APIError);
    // Had the path been collapsed, the log would end in "GET me"; the whole token still follows
    // the invitations segment.
    EXPECT_EQ(server->log().back(), "GET invitations/../me");
}

}  // namespace
}  // namespace varnu
