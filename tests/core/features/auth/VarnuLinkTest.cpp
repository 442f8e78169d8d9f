/*
 * Checks how VarnuLink turns text into something the app can act on, with one table of inputs and
 * expected results per entry point. parse() sorts links of the app's scheme into kinds,
 * authReturnNamed() maps a word to the step an auth link returns from, and invitationToken()
 * extracts a token from pasted text. The last is stricter than parse() about what a token may look
 * like, except when it arrives in the app's own link.
 */
#include <gtest/gtest.h>

#include "features/auth/VarnuLink.h"

namespace varnu {
namespace {

using LinkKind = VarnuLink::Kind;
// Long enough to pass as a bare token, while its first 19 characters alone are refused below. It
// includes "_" and "-", which are allowed; "=" is not.
const QString kToken = QStringLiteral("AbCdEfGhIjKlMnOpQrSt_-12");  // 24 token characters

// An unset result means the text is not a usable app link, which differs from a link of kind
// unknown: that one has the app's scheme and keeps its full text as the value.
struct LinkCase {
    const char* url;
    std::optional<VarnuLink> expected;
};

VarnuLink link(LinkKind kind, QString value = {}, std::optional<VarnuAuthReturn> ret = {}) {
    return VarnuLink{kind, std::move(value), ret};
}

TEST(VarnuLink, RoutesEveryLinkOfTheAppsSchemeAndNothingElse) {
    // Scheme and route ignore case but the value keeps it. A blank id counts as given: "ID=" hides
    // the later "id=w3", and a "%20" segment hides the query, so both lead to the dashboard.
    // Values are decoded twice: "a%252Fb" becomes "a%2Fb", then "a/b". "%25zz" becomes "%zz" and
    // stays so, while a raw "%zz" makes the whole link invalid.
    const LinkCase cases[] = {
        {"https://varnu.dev/workspaces/w1", std::nullopt},
        {"workspaces/w1", std::nullopt},
        {"VARNU://Workspaces/W1", link(LinkKind::workspace, "W1")},
        {"varnu://workspace?id=%20w2%20", link(LinkKind::workspace, "w2")},
        {"varnu://workspace?ID=&id=w3", link(LinkKind::dashboard)},
        {"varnu://workspace/%20/x?id=w4", link(LinkKind::dashboard)},
        {"varnu:workspaces/w5", link(LinkKind::workspace, "w5")},
        {"varnu:///workspaces/w6", link(LinkKind::workspace, "w6")},
        {"varnu://invitations/Tok_1", link(LinkKind::invitation, "Tok_1")},
        {"varnu://invitation?token=t2", link(LinkKind::invitation, "t2")},
        {"varnu://invitations/a%252Fb", link(LinkKind::invitation, "a/b")},
        {"varnu://invitations", link(LinkKind::unknown, "varnu://invitations")},
        {"varnu://settings", link(LinkKind::settings)},
        {"varnu://preferences/extra", link(LinkKind::settings)},
        {"varnu://home", link(LinkKind::dashboard)},
        {"varnu://", link(LinkKind::dashboard)},
        {"varnu:", link(LinkKind::dashboard)},
        {"varnu://auth/SignUp", link(LinkKind::authReturn, {}, VarnuAuthReturn::signup)},
        {"varnu://done?flow=password-reset",
         link(LinkKind::authReturn, {}, VarnuAuthReturn::reset)},
        {"varnu://signed-in?for=onboarding",
         link(LinkKind::authReturn, {}, VarnuAuthReturn::welcome)},
        {"varnu://auth?reason=nonsense", link(LinkKind::authReturn)},
        {"varnu://auth", link(LinkKind::authReturn)},
        {"varnu://elsewhere/x", link(LinkKind::unknown, "varnu://elsewhere/x")},
        {"varnu://workspaces/%25zz", link(LinkKind::workspace, "%zz")},
        {"varnu://workspaces/%zz", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VarnuLink::parse(QString::fromUtf8(c.url)), c.expected) << c.url;
}

TEST(VarnuLink, AuthReturnNamesGoByFamilyAfterLowerCasing) {
    // Several words share one result, but spelling counts: "SignUp" is accepted in the table above
    // once lower-cased, while "sign-up" with a hyphen is not.
    const struct {
        const char* name;
        std::optional<VarnuAuthReturn> kind;
    } cases[] = {{"Register", VarnuAuthReturn::signup},
                 {"accept", VarnuAuthReturn::invite},
                 {"VERIFY-EMAIL", VarnuAuthReturn::verify},
                 {"password", VarnuAuthReturn::reset},
                 {"profile", VarnuAuthReturn::welcome},
                 {"sign-up", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(VarnuLink::authReturnNamed(QString::fromUtf8(c.name)), c.kind) << c.name;
}

// A pasted invitation is taken only in the shapes the app knows: its own link, a web link
// whose path holds /invitations/<token>, or the bare token.
TEST(VarnuLink, InvitationTokenIsTakenOnlyInTheKnownShapes) {
    const QString t = kToken;
    // One layer of quotes or angle brackets is peeled off, but spaces inside the brackets are
    // refused. "%41" decodes to "A", the letter that mid(1) cut off. The text "short" passes in
    // the app's own link and fails in a web link, and an encoded slash after the token spoils it.
    const struct {
        QString text;
        std::optional<QString> token;
    } cases[] = {
        {t, t},
        {QStringLiteral("  \"") + t + QStringLiteral("\"\n"), t},
        {QStringLiteral("<https://app.varnu.dev/invitations/") + t + QStringLiteral(">"), t},
        {QStringLiteral("https://app.varnu.dev/x/Invitation/") + t + QStringLiteral("?a=b"), t},
        {QStringLiteral("http://host/invitations/%41") + t.mid(1), t},
        {QStringLiteral("varnu://invitations/short"), QStringLiteral("short")},
        {QStringLiteral("https://app.varnu.dev/invitations/short"), std::nullopt},
        {QStringLiteral("https://app.varnu.dev/invitations/") + t + QStringLiteral("%2F..%2Fme"),
         std::nullopt},
        {QStringLiteral("https://app.varnu.dev/invitations"), std::nullopt},
        {QStringLiteral("https://app.varnu.dev/join?token=") + t, std::nullopt},
        {QStringLiteral("ftp://host/invitations/") + t, std::nullopt},
        {t.left(19), std::nullopt},
        {t + QStringLiteral("="), std::nullopt},
        {t + QStringLiteral("/.."), std::nullopt},
        {QStringLiteral("\" \""), std::nullopt},
        {QStringLiteral("< ") + t + QStringLiteral(" >"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VarnuLink::invitationToken(c.text), c.token) << c.text.toStdString();
}

}  // namespace
}  // namespace varnu
