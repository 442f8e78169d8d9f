/*
 * Pins down how the sign-in records are read from and written to JSON. The provider list tolerates
 * absent or null fields and incomplete entries but not values of a wrong type, while token grants
 * fail on a missing required field. Requests are encoded and parsed back, so their keys can be
 * compared without depending on the order they were written in.
 */
#include <gtest/gtest.h>

#include "wire/Wire.h"
#include "wire/WireAuth.h"

namespace varnu {
namespace {

TEST(AuthRecords, ProvidersAreReadLeniently) {
    // Absent and null read alike: no providers, and an invite is required unless the server says
    // false outright.
    for (const char* json : {"{}", R"({"providers":null,"inviteRequired":null})"}) {
        const auto p = Wire::decodeStrict<SsoProvidersResponse>(json);
        EXPECT_TRUE(p.providers.empty());
        EXPECT_TRUE(p.inviteRequired);
    }
    EXPECT_FALSE(
        Wire::decodeStrict<SsoProvidersResponse>(R"({"inviteRequired":false})").inviteRequired);
    // Five entries become three. The one without an id and the one whose id is only whitespace are
    // dropped; " github \n" is trimmed and its blank label falls back to the id. The repeated
    // google entry stays, since duplicates are not merged, and takes its id as label.
    const auto p = Wire::decodeStrict<SsoProvidersResponse>(
        R"({"providers":[{"label":"No id"},{"id":"  \n"},{"id":" github \n","label":"   "},
                         {"id":"google","label":" Google "},{"id":"google"}]})");
    EXPECT_EQ(p.providers, (std::vector<SsoProvider>{
                               {"github", "github"}, {"google", "Google"}, {"google", "google"}}));
    // One bad entry fails the whole answer instead of being skipped like an entry without an id.
    for (const char* bad :
         {R"({"providers":[{"id":7}]})", R"({"providers":["github"]})", R"({"providers":{}})",
          R"({"inviteRequired":"yes"})", R"({"providers":[{"id":"x","label":false}]})"})
        EXPECT_THROW(Wire::decodeStrict<SsoProvidersResponse>(bad), DecodeError) << bad;
    // The fallback from label to id belongs to reading the list; a provider decoded alone must
    // bring its label.
    EXPECT_THROW(Wire::decodeStrict<SsoProvider>(R"({"id":"x"})"), DecodeError);
}

TEST(AuthRecords, GrantsAreStrict) {
    const char* grant =
        R"({"accessToken":"a","expiresIn":900,"refreshToken":"r",
            "refreshExpiresAt":"2030-01-01T00:00:00Z","user":{"id":"u","email":"e"}})";
    const LoginResponse l = Wire::decodeStrict<LoginResponse>(grant);
    EXPECT_EQ(l.expiresIn, 900);
    // The user's display name and admin flag may be left out of a grant, and both then test as
    // false.
    EXPECT_FALSE(l.user.displayName || l.user.isPlatformAdmin);
    EXPECT_THROW(Wire::decodeStrict<LoginResponse>(
                     R"({"accessToken":"a","expiresIn":900,"refreshToken":"r",
                         "refreshExpiresAt":"2030-01-01T00:00:00Z"})"),
                 DecodeError);
    // The quoted "900" is refused, not converted to a number.
    EXPECT_THROW(Wire::decodeStrict<LoginResponse>(
                     R"({"accessToken":"a","expiresIn":"900","refreshToken":"r",
                         "refreshExpiresAt":"2030-01-01T00:00:00Z","user":{"id":"u","email":"e"}})"),
                 DecodeError);
    EXPECT_THROW(Wire::decodeStrict<RefreshResponse>(R"({"accessToken":"a"})"), DecodeError);
    // Unlike a refresh, this answer may come without a token, so callers must check for one before
    // using it.
    EXPECT_FALSE(Wire::decodeStrict<RevokeOtherSessionsResponse>("{}").accessToken);
}

// An optional left empty must drop its key altogether, not send a null.
TEST(AuthRecords, RequestsWriteOnlyWhatTheyHold) {
    struct Case {
        QByteArray encoded;
        // Listed alphabetically, as QJsonObject::keys() returns them, not in member order: {"q",
        // "i", "v"} gives code_verifier, inviteCode, requestId.
        QStringList keys;
    };
    const Case cases[] = {
        {Wire::encode(LogoutRequest{"r", std::nullopt}), {"refreshToken"}},
        {Wire::encode(LogoutRequest{"r", QString("f")}), {"deviceFingerprint", "refreshToken"}},
        {Wire::encode(RevokeOtherSessionsRequest{QString("r"), std::nullopt}),
         {"keepRefreshToken"}},
        {Wire::encode(SsoExchangeRequest{"c", "v"}), {"code", "code_verifier"}},
        {Wire::encode(SsoCompleteRequest{"q", "i", "v"}),
         {"code_verifier", "inviteCode", "requestId"}},
        {Wire::encode(SignupRequest{"e", "p", std::nullopt, std::nullopt}), {"email", "password"}},
        {Wire::encode(LoginRequest{"e", "p"}), {"email", "password"}},
        {Wire::encode(RefreshRequest{"r"}), {"refreshToken"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wire::parse(c.encoded).toObject().keys(), c.keys) << c.encoded.toStdString();
        // Searches the whole text, so sample values in the cases must not contain "null"
        // themselves.
        EXPECT_FALSE(c.encoded.contains("null"));
    }
}

}  // namespace
}  // namespace varnu
