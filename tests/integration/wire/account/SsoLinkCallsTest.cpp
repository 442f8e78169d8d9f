// The linked sign-in methods calls against the devserver: an unlink answer that is not the
// whole record fails as an answer that could not be read, never as a removal.
#include <gtest/gtest.h>

#include "../DomainFixture.h"
#include "features/settings/SettingsModel.h"
#include "wire/WireSsoLinks.h"

namespace varnu {
namespace {

using test::runTask;

class SsoLinkCallsTest : public test::DomainFixture {};

TEST_F(SsoLinkCallsTest, AnUnlinkAnswerMissingAFieldIsADecodeFailure) {
    const QString path = QStringLiteral("me/sso-links/{provider}");
    const QByteArray broken[] = {
        "{}",
        R"({"removed":true})",
        R"({"removed":true,"links":[]})",
        R"({"removed":"yes","links":[],"hasPassword":true})",
        R"({"removed":true,"links":[{"provider":"github"}],"hasPassword":true})",
        "[]",
        "",
        "not json",
    };
    for (const QByteArray& body : broken) {
        answerNext("DELETE", path, body);
        const APIError error = failure(unlinkSso(*client, QStringLiteral("github")));
        EXPECT_EQ(error.status, 200) << body.toStdString();
        EXPECT_EQ(error.code, "decode_failed") << body.toStdString();
        EXPECT_TRUE(lastRequest().body.isEmpty());
        EXPECT_TRUE(lastRequest().query.isEmpty());
        // Worded as an answer that could not be read, with what was missing.
        EXPECT_TRUE(SettingsModel::describe(std::make_exception_ptr(error))
                        .startsWith(QStringLiteral("decode_failed")))
            << body.toStdString();
    }

    answerNext("DELETE", path,
               R"({"removed":false,"links":[{"provider":"google",)"
               R"("linkedAt":"2026-03-01T10:00:00.250Z"}],"hasPassword":false})");
    const SsoUnlinkResult kept = runTask(unlinkSso(*client, QStringLiteral("github")));
    EXPECT_FALSE(kept.removed);
    ASSERT_EQ(kept.links.size(), 1u);
    EXPECT_EQ(kept.links[0].provider, "google");
    EXPECT_FALSE(kept.hasPassword);
}

}  // namespace
}  // namespace varnu
