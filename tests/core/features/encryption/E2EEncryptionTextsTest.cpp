/*
 * These tests pin the exact English the end-to-end encryption screen shows: ages, the device
 * registration line, pinned host names, pin footnotes and notices after a trust check. The
 * functions under test take their state and the current time as arguments, so each test builds
 * plain values and compares the returned words. Nothing waits on a network or on the real clock. A
 * change of wording has to be made here as well, because most expectations compare whole
 * sentences.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/encryption/E2EEncryptionTexts.h"

namespace varnu {
namespace {

namespace T = E2EEncryptionTexts;
using Registration = E2EDeviceRegistry::Registration;

// A fixed UTC instant stands in for the present. Ages are built by subtracting seconds from it, so
// the results depend on neither the day nor the time zone of the run.
const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());

TEST(E2EEncryptionTexts, RelativeTimesTakeTheLargestWholeUnit) {
    struct Case {
        qint64 secondsBefore;
        const char* text;
    };
    // The pairs sit on unit edges, and the count is cut down rather than rounded: 119 seconds is
    // one whole minute with 59 seconds left over, so it reads as 1 minute, not 2. Six days stay
    // days, while the seventh turns them into a week.
    const Case cases[] = {
        {0, "just now"},
        {1, "1 second ago"},
        {59, "59 seconds ago"},
        {60, "1 minute ago"},
        {119, "1 minute ago"},
        {7200, "2 hours ago"},
        {86400 * 6, "6 days ago"},
        {86400 * 7, "1 week ago"},
        {86400 * 45, "1 month ago"},
        {86400 * 800, "2 years ago"},
        {-180, "in 3 minutes"},
    };
    // The age is negated before it is added, so -180 gives a time three minutes ahead of kNow and
    // takes the "in ..." form.
    for (const Case& c : cases)
        EXPECT_EQ(T::relativeTime(kNow.addSecs(-c.secondsBefore), kNow), c.text) << c.secondsBefore;
}

TEST(E2EEncryptionTexts, TheRegistrationLineAndItsButtonFollowTheState) {
    struct Case {
        Registration registration;
        Role dot;
        const char* text;
        bool offersButton;
    };
    // Success is the one state that withholds the button. A registration already in flight still
    // offers it, as do the refused, unreachable and not yet done states.
    const Case cases[] = {
        {Registration::registeredAs("ab", kNow.addSecs(-120)), Role::Success,
         "Registered with your account 2 minutes ago.", false},
        {Registration::refusedWith("device_limit: too many"), Role::Danger,
         "Your account refused this key: device_limit: too many", true},
        {Registration::unreachableWith("the network is down"), Role::Warning,
         "Couldn't reach your account to register it: the network is down", true},
        {Registration::neverDone(), Role::TextFaint,
         "Not registered yet \u2014 it registers itself the first time you open an encrypted "
         "workspace.",
         true},
        {Registration::inFlightNow(), Role::TextFaint, "Registering\u2026", true},
    };
    for (const Case& c : cases) {
        const T::FactLine line = T::registrationLine(c.registration, kNow);
        EXPECT_EQ(line.dot, c.dot) << c.text;
        EXPECT_EQ(line.text, QString::fromUtf8(c.text));
        EXPECT_EQ(T::offersRegistration(c.registration), c.offersButton) << c.text;
    }
}

TEST(E2EEncryptionTexts, PinnedHostsAreNamedAndOrderedByCodePoint) {
    AgentHost alpha;
    alpha.id = "h-alpha";
    alpha.hostname = "alpha";
    AgentHost beta;
    beta.id = "h-beta";
    beta.hostname = "beta.local";
    beta.nickname = "Beta";
    const QList<AgentHost> hosts{alpha, beta};

    EXPECT_EQ(T::hostLabel("h-alpha", hosts), "alpha");
    EXPECT_EQ(T::hostLabel("h-beta", hosts), "Beta");    // the nickname wins
    EXPECT_EQ(T::hostLabel("h-gone", hosts), "h-gone");  // left the organisation

    HostTrustStore::Pins pins;
    // Two of these ids have no entry in hosts, so they are sorted by the id itself, while h-beta
    // is sorted by its nickname.
    for (const char* id : {"h-alpha", "h-beta", "h-gone", "H-upper"})
        pins[id] = PinnedHost{QString(64, u'a'), kNow, PinnedHost::Origin::thisMac};
    // Upper case sorts before lower case: "Beta", "H-upper", "alpha", "h-gone".
    EXPECT_EQ(T::orderedHostIds(pins, hosts),
              (QStringList{"h-beta", "H-upper", "h-alpha", "h-gone"}));
    EXPECT_TRUE(T::orderedHostIds({}, hosts).isEmpty());
}

TEST(E2EEncryptionTexts, FootnotesSayWhereThePinCameFrom) {
    EXPECT_EQ(
        T::pinFootnote({QString(64, u'a'), kNow.addSecs(-3600), PinnedHost::Origin::thisMac}, kNow),
        "Fingerprint compared on this computer 1 hour ago.");
    // An adopted pin gets another opening, since the comparison was made on a different device.
    EXPECT_TRUE(T::pinFootnote({QString(64, u'a'), kNow, PinnedHost::Origin::account}, kNow)
                    .startsWith("Adopted from a verification you made on another device."));
}

TEST(E2EEncryptionTexts, OnlyResolutionsWithoutAQuestionLeaveANotice) {
    using Kind = HostTrustService::Resolution::Kind;
    HostTrustService::Resolution r;
    r.kind = Kind::unavailable;
    r.text = "internal: boom";
    EXPECT_EQ(T::resolutionNotice(r),
              "Couldn't reach that machine's keys: internal: boom. Try again in a moment.");
    r.kind = Kind::serverInconsistent;
    EXPECT_TRUE(T::resolutionNotice(r)->startsWith("The key Varnu served for that machine"));
    r.kind = Kind::hostHasNoKey;
    EXPECT_TRUE(T::resolutionNotice(r)->startsWith("That machine hasn't published"));
    // These outcomes give no value at all rather than an empty string, so a caller can test for
    // the absence of a notice.
    for (Kind k : {Kind::trusted, Kind::needsConfirmation, Kind::keyChanged}) {
        r.kind = k;
        EXPECT_FALSE(T::resolutionNotice(r).has_value());
    }
}

}  // namespace
}  // namespace varnu
