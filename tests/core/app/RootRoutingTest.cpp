/*
 * Pins down which root screen a set of facts leads to, when that screen retries by itself, and
 * which bands the window shows with which words. The functions under test take plain facts and
 * return values, so the cases are tables with no event loop or clock. Load errors get the closest
 * look: their display text goes into the band facts, comes out reworded as the band's text and
 * unchanged as its detail, and is worded separately for the launch screen.
 */
#include <gtest/gtest.h>

#include "app/RootRouting.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

using R = RootRoute;

// The rules run in this order: signed out, launching, no user, profile not complete, no
// organisation, and at last the workspace list. Cases that break several rules at once show which
// one comes first.
TEST(RootRouting, FirstRuleThatAppliesWins) {
    const AppPhase ready = AppPhase::ready(), reconnecting = AppPhase::reconnecting();
    struct Case {
        const char* name;
        RouteFacts facts;
        RootRoute expected;
    };
    // The facts are the phase, whether a user is loaded, whether the profile is complete (no value
    // when the answer left it out), and whether there is an organisation. A profile with no value
    // counts as incomplete: {ready, true, nullopt, true} gives WelcomeProfile, the same as false
    // does.
    const Case cases[] = {
        // Signed out and launching never look at the user, even a complete one.
        {"signed out", {AppPhase::signedOut(), true, true, true}, R::SignedOut},
        {"signed out with message",
         {AppPhase::signedOut("Session ended"), false, {}, false},
         R::SignedOut},
        {"launching with a loaded user", {AppPhase::launching(), true, true, true}, R::Launching},
        {"ready without user", {ready, false, true, true}, R::ConnectionTrouble},
        {"reconnecting without user", {reconnecting, false, {}, false}, R::ConnectionTrouble},
        {"profile missing from the answer", {ready, true, std::nullopt, true}, R::WelcomeProfile},
        {"profile incomplete", {ready, true, false, true}, R::WelcomeProfile},
        {"no organisation", {ready, true, true, false}, R::WelcomeAccount},
        {"everything in place", {ready, true, true, true}, R::WorkspaceList},
        {"reconnecting with everything", {reconnecting, true, true, true}, R::WorkspaceList},
    };
    // The case name is printed on failure, since the loop reports the same source line for each
    // row.
    for (const Case& c : cases)
        EXPECT_EQ(rootRoute(c.facts), c.expected) << c.name;
}

// Either condition is enough: trouble while the phase is ready, or a reconnecting phase behind a
// workspace list that is already on screen.
TEST(RootRouting, RetriesOnTroubleOrWhileReconnecting) {
    EXPECT_TRUE(rootShouldAutoRetry(R::ConnectionTrouble, AppPhase::ready()));
    EXPECT_TRUE(rootShouldAutoRetry(R::WorkspaceList, AppPhase::reconnecting()));
    EXPECT_FALSE(rootShouldAutoRetry(R::WorkspaceList, AppPhase::ready()));
    EXPECT_FALSE(rootShouldAutoRetry(R::SignedOut, AppPhase::signedOut()));
    EXPECT_FALSE(rootShouldAutoRetry(R::Launching, AppPhase::launching()));
}

TEST(RootRouting, BandsShowInOrderAndOnlyWhenTheyApply) {
    using K = WindowBandSpec::Kind;
    // Reduces the bands to their kinds, keeping their order, so one comparison covers both which
    // bands appear and how they are stacked.
    auto kinds = [](const BandFacts& f) {
        std::vector<K> out;
        for (const auto& b : windowBands(f))
            out.push_back(b.kind);
        return out;
    };
    // All four bands apply: the account is suspended, build 57 is newer than the running 56, a
    // load failed, and the trailing flag says the sign-in was not saved.
    BandFacts all{"suspended", std::nullopt, 57, "1.4", 56, QString("network unreachable"), true};
    EXPECT_EQ(kinds(all),
              (std::vector<K>{K::Suspended, K::Update, K::CantReach, K::NotRemembered}));

    // With no newer build, no load error and the last flag left at its default, an active account
    // gets no band.
    BandFacts none{"active", std::nullopt, std::nullopt, "1.4", 56, std::nullopt};
    EXPECT_TRUE(kinds(none).empty());
    // The status is compared exactly, letter case included; an empty error is no error.
    BandFacts casing{"Suspended", std::nullopt, std::nullopt, "1.4", 56, QString()};
    // "Suspended" with a capital raises no band although "suspended" does, and the null QString
    // raises none although the optional holds a value.
    EXPECT_TRUE(kinds(casing).empty());

    // Indexing below relies on the order checked above: suspended, update, can't reach, not
    // remembered.
    const auto bands = windowBands(all);
    EXPECT_EQ(bands[0],
              (WindowBandSpec{K::Suspended, WindowBandSpec::Rule::Danger, "Account suspended",
                              "Contact support to restore access. Read-only mode is "
                              "active."}));
    EXPECT_EQ(bands[1].lead, "Update available");
    EXPECT_EQ(bands[1].text,
              "Varnu 1.4 (build 56) is running; build 57 is out. Download the new AppImage, then "
              "run it in place of this one.");
    EXPECT_EQ(bands[2].lead, "Can't reach Varnu");
    // No answer at all is said plainly, never in the network layer's words.
    EXPECT_EQ(bands[2].text,
              "No answer from the service. Retrying automatically; your session and your "
              "work are safe.");
    // The last condition is the one that matters for "network unreachable": it holds neither
    // forbidden word, so only the comparison with the raw text would catch it being passed
    // through.
    for (const QString raw : {"transport: The server refused the connection.",
                              "transport: The request timed out.", "network unreachable"})
        EXPECT_FALSE(cantReachText(raw).contains("transport") ||
                     cantReachText(raw).contains("refused") || cantReachText(raw) == raw)
            << raw.toStdString();
    EXPECT_EQ(bands[3].rule, WindowBandSpec::Rule::Warning);
    EXPECT_EQ(bands[3].lead, "Sign-in not saved");
    EXPECT_EQ(bands[3].text,
              "Your sign-in couldn't be saved to the system keyring, so you'll need to sign in "
              "again the next time you open Varnu.");
}

// Every way a load can fail, as the client words the error, and what the can't-reach band and
// the launch screen's error line say of it. The error stays the band's detail.
TEST(RootRouting, EveryLoadFailureIsWordedForAPersonWithTheErrorAsDetail) {
    const QString noAnswer =
        "No answer from the service. Retrying automatically; your session and your work are "
        "safe.";
    const QString noAnswerLine =
        "No answer from the service. Check that this computer is online; if it is, Varnu "
        "status says whether the service is down.";
    const QString refused = "The service answered with an error; showing what was last loaded.";
    const QString unreadable =
        "The service's answer couldn't be read; showing what was last loaded.";
    // The band tells three situations apart: no answer, an answer that could not be read, and an
    // answer that was an error. The launch screen's line tells two apart: without an answer it
    // gives fixed advice, otherwise it shows the error itself. So "garbage" has its own band text
    // but shares lineIsTheError with the HTTP failures.
    const struct {
        const char* name;
        APIError error;
        QString band;
        bool lineIsTheError;
    } cases[] = {
        {"closed port", APIError::transport(QNetworkReply::ConnectionRefusedError), noAnswer,
         false},
        {"slow answer", APIError::transport(QNetworkReply::TimeoutError), noAnswer, false},
        {"no network", APIError(0, QString()), noAnswer, false},
        {"not HTTP", APIError(0, "no_response"), noAnswer, false},
        {"garbage", APIError::decodeFailed("unexpected character"), unreadable, true},
        {"500 with a body", APIError(500, "internal", "upstream connect error"), refused, true},
        {"502 without one", APIError(502, QString()), refused, true},
        {"403", APIError(403, "forbidden", "not a member"), refused, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both wordings start from this display text and not from the APIError, so the text alone
        // has to show which kind of failure it was.
        const QString raw = c.error.displayText();
        BandFacts facts;
        facts.loadError = raw;
        const std::vector<WindowBandSpec> bands = windowBands(facts);
        // Only the load error is set, so exactly one band also proves that default facts raise no
        // other. It is an ASSERT because bands[0] is read next.
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_EQ(bands[0].lead, "Can't reach Varnu");
        EXPECT_EQ(bands[0].text, c.band);
        EXPECT_EQ(bands[0].detail, raw);
        EXPECT_EQ(troubleErrorText(raw), c.lineIsTheError ? raw : noAnswerLine);
    }
}

// The given reason takes the place of the sentence about support, and the read-only notice follows
// in both cases.
TEST(RootRouting, SuspendedTextUsesTheReasonWhenGiven) {
    EXPECT_EQ(suspendedText(QString("Payment overdue")),
              "Payment overdue. Read-only mode is active.");
    EXPECT_EQ(suspendedText(std::nullopt),
              "Contact support to restore access. Read-only mode is active.");
}

// Reconnecting means the service could not be reached, while ready with trouble means it answered
// without the account, so the two must not share their words.
TEST(RootRouting, ConnectionTroubleWordsFollowThePhase) {
    EXPECT_EQ(connectionTroubleTexts(AppPhase::reconnecting()).headline, "Reconnecting…");
    EXPECT_EQ(connectionTroubleTexts(AppPhase::reconnecting()).explanation,
              "Can't reach Varnu right now — usually just a brief hiccup. Retrying "
              "automatically; your session and your work are safe.");
    EXPECT_EQ(connectionTroubleTexts(AppPhase::ready()).headline, "Can't load your account");
    EXPECT_EQ(connectionTroubleTexts(AppPhase::ready()).explanation,
              "Varnu answered, but not with your account. Retrying automatically; nothing has "
              "been lost.");
}

}  // namespace
}  // namespace varnu
