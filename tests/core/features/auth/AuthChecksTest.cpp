/*
 * Exercises the text checks that run on auth forms: counting characters as a person sees them,
 * reading a reset token out of pasted text, the reset and sign-up form checks, and the characters
 * an invite code may hold. The functions are called directly with plain strings, so the tests
 * share nothing but the constant sentences below. The form checks return the first problem they
 * find, or nullopt when there is none. Rows that break several rules at once are what fixes the
 * order of those checks.
 */
#include <gtest/gtest.h>

#include "features/auth/AuthChecks.h"

namespace varnu {
namespace {

// Compared as whole sentences, so rewording one in AuthChecks means changing it here too. The
// length and mismatch sentences are expected from both the reset and the sign-up checks.
const QString kBadLink =
    QStringLiteral("That doesn't look like a reset link. Paste the whole link from the email.");
const QString kShort = QStringLiteral("Password must be at least 12 characters.");
const QString kMismatch = QStringLiteral("Passwords don't match.");

TEST(AuthChecks, GraphemesCountComposedCharactersOnce) {
    EXPECT_EQ(graphemeCount(QString()), 0);
    EXPECT_EQ(graphemeCount(QStringLiteral("abc")), 3);
    EXPECT_EQ(graphemeCount(QStringLiteral("e\u0301")), 1);   // e + combining acute
    EXPECT_EQ(graphemeCount(QStringLiteral("👍🏽")), 1);  // emoji + skin tone: 4 UTF-16 units
    // Three emoji of two UTF-16 units each plus two joiners make 8 units, yet the count is 1.
    EXPECT_EQ(graphemeCount(QStringLiteral("👨‍👩‍👧")), 1);  // family joined by ZWJ
    // A prefix never cuts a character in two.
    EXPECT_EQ(graphemePrefix(QStringLiteral("e\u0301x"), 1), QStringLiteral("e\u0301"));
    // The limit counts graphemes, not code units: the first takes 4 units and the "a" one, so a
    // limit of 2 returns 5 units.
    EXPECT_EQ(graphemePrefix(QStringLiteral("👍🏽ab"), 2), QStringLiteral("👍🏽a"));
    // A limit beyond the end returns the whole text without padding, and a limit of 0 returns an
    // empty string.
    EXPECT_EQ(graphemePrefix(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(graphemePrefix(QStringLiteral("ab"), 0), QString());
}

TEST(AuthChecks, ResetTokenComesFromTheLinkOrIsTheTextItself) {
    // 22 characters long, but resolvedResetToken applies no minimum length: a row below expects
    // the five-character "a+b c" back.
    const QString tok = QStringLiteral("abcdefghij0123456789XY");
    struct Case {
        QString link;
        QString expected;
    };
    // A query item named exactly "token" supplies the result, percent-decoded, so "a%2Bb%20c"
    // becomes "a+b c". When the item occurs twice the first one wins. In every other case the
    // input itself comes back, trimmed at both ends, which is how a bare token passes through. The
    // last row has no "?", so it has no query in which "token" could be found.
    const Case cases[] = {
        {QStringLiteral("https://app.varnu.dev/reset-password?token=") + tok, tok},
        {QStringLiteral("  https://app.varnu.dev/reset-password?a=1&token=") + tok +
             QStringLiteral("&b=2\n"),
         tok},
        {QStringLiteral("https://x.test/r?token=first-token-value-00&token=second"),
         QStringLiteral("first-token-value-00")},
        {QStringLiteral("https://x.test/r?token=a%2Bb%20c"), QStringLiteral("a+b c")},
        {QStringLiteral("\t") + tok + QStringLiteral(" \n"), tok},  // bare token, trimmed
        // "token=" with an empty value, or no item named exactly "token": the whole text.
        {QStringLiteral("https://x.test/r?token=&x=1"),
         QStringLiteral("https://x.test/r?token=&x=1")},
        {QStringLiteral("https://x.test/r?mytoken=abc"),
         QStringLiteral("https://x.test/r?mytoken=abc")},
        // Does not parse as a URL: the whole text.
        {QStringLiteral("http://[oops/r?token=") + tok,
         QStringLiteral("http://[oops/r?token=") + tok},
        {QStringLiteral("token=") + tok, QStringLiteral("token=") + tok},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthChecks::resolvedResetToken(c.link), c.expected) << c.link.toStdString();
}

TEST(AuthChecks, ResetChecksRunInOrderTokenThenLengthThenMatch) {
    // 20 graphemes is the shortest token accepted and 12 the shortest password, so these values
    // sit on either side of the token limit and exactly on the password limit.
    const QString tok20 = QString(20, QLatin1Char('t'));
    const QString tok19 = QString(19, QLatin1Char('t'));
    const QString pw12 = QStringLiteral("abcdefghijkl");
    struct Case {
        QString token, password, confirm;
        std::optional<QString> expected;
    };
    // The first row breaks all three rules and must report the token; the third has 11 characters
    // and a different confirmation and must report the length. The mismatch row differs only in
    // the case of its last letter, so the comparison is case-sensitive. Twelve spaces pass,
    // because passwords are neither trimmed nor refused for being blank.
    const Case cases[] = {
        {tok19, QStringLiteral("short"), QStringLiteral("other"), kBadLink},  // token first
        {QString(), pw12, pw12, kBadLink},
        {tok20, QStringLiteral("abcdefghijk"), QStringLiteral("x"), kShort},  // 11 chars
        {tok20, pw12, QStringLiteral("abcdefghijkL"), kMismatch},
        {tok20, pw12, pw12, std::nullopt},
        {tok20, QString(12, QLatin1Char(' ')), QString(12, QLatin1Char(' ')), std::nullopt},
        // 12 UTF-16 units but 6 characters: too short.
        {tok20, QStringLiteral("👍🏽👍🏽👍🏽"),
         QStringLiteral("👍🏽👍🏽👍🏽"), kShort},
        // 19 characters of which one is composed (20 code units): still too short a token.
        {QString(18, QLatin1Char('t')) + QStringLiteral("e\u0301"), pw12, pw12, kBadLink},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthChecks::resetConfirmProblem(c.token, c.password, c.confirm), c.expected)
            << c.token.toStdString() << " / " << c.password.toStdString();
}

TEST(AuthChecks, SignUpChecksRunInOrder) {
    const QString pw = QStringLiteral("correct horse battery");
    // Each call repairs the problem reported by the one before and leaves the later ones in place,
    // which shows the order: email, password length, match, terms.
    EXPECT_EQ(AuthChecks::signUpProblem(QString(), QStringLiteral("x"), QStringLiteral("y"), false),
              QStringLiteral("Enter your email address."));
    EXPECT_EQ(AuthChecks::signUpProblem(QStringLiteral("a@b.c"), QStringLiteral("abc"),
                                        QStringLiteral("xyz"), false),
              kShort);
    // The confirmation has one extra trailing space. Trimming either field before comparing would
    // hide this mismatch and report the terms instead.
    EXPECT_EQ(AuthChecks::signUpProblem(QStringLiteral("a@b.c"), pw, pw + QLatin1Char(' '), false),
              kMismatch);
    EXPECT_EQ(AuthChecks::signUpProblem(QStringLiteral("a@b.c"), pw, pw, false),
              QStringLiteral("Please accept the terms to continue."));
    EXPECT_EQ(AuthChecks::signUpProblem(QStringLiteral("a@b.c"), pw, pw, true), std::nullopt);
    const QString spaces(12, QLatin1Char(' '));
    EXPECT_EQ(AuthChecks::signUpProblem(QStringLiteral("a@b.c"), spaces, spaces, true),
              std::nullopt);
}

TEST(AuthChecks, InviteCodeCharacters) {
    struct Case {
        QString code;
        bool allowed;
    };
    // Allowed are letters, digits, letter-numbers and combining marks of any script, plus "-" and
    // "_". The long-vowel mark in the Japanese row is a modifier letter, and the "e" row carries a
    // separate combining accent, so a test for ASCII or for plain letters and digits on the raw
    // code units would turn valid codes away. Spaces, "/", ".", "%", "?" and emoji are refused.
    const Case cases[] = {
        {QStringLiteral("VARNU-ABCD_1234"), true},
        {QStringLiteral("varnu-ünïcödé-٣٤"), true},  // letters and digits outside ASCII
        {QStringLiteral("招待-コード"), true},
        {QStringLiteral("Ⅻ-x"), true},        // a letter-number
        {QStringLiteral("e\u0301-x"), true},  // composed letter
        {QStringLiteral("AB CD"), false},
        {QStringLiteral("AB/CD"), false},
        {QStringLiteral("AB.CD"), false},
        {QStringLiteral("../x"), false},
        {QStringLiteral("AB%2F"), false},
        {QStringLiteral("AB?x"), false},
        {QStringLiteral("👍"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthChecks::inviteCodeCharactersAllowed(c.code), c.allowed)
            << c.code.toStdString();
}

}  // namespace
}  // namespace varnu
