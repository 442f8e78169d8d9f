// The update check: reading the published build number, comparing it with the running
// build, turning an offer down, the six-hourly loop; and the tray's relative times.
#include <gtest/gtest.h>

#include <QPointer>

#include "features/native/AppUpdate.h"
#include "features/native/NativeChrome.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/Endpoints.h"
#include "wire/WireUpdate.h"

namespace varnu {
namespace {

// Each row goes through parseBuildNumber, which yields a number only when one optional sign is
// followed by ASCII digits alone and the value fits a qint64. Everything else gives nullopt, so a
// real "0" stays distinct from text that could not be read.
TEST(BuildNumber, ReadsOnlyASignedRunOfDigits) {
    struct Case {
        QByteArray text;
        // With true, surrounding whitespace is dropped first, so "\t42\r\n" reads as 42. With
        // false, the single leading space in " 12" is enough to refuse it.
        bool trim;
        std::optional<qint64> want;
    };
    // The qint64 limits are tested on both sides: 9223372036854775807 is read, and one more is
    // refused rather than wrapped or clamped. The "\xff" row is split into two literals because a
    // hex escape would otherwise take the digits 12 into itself.
    const Case cases[] = {
        {"  1234\n", true, 1234},
        {"1234", true, 1234},
        {"+17", true, 17},
        {"-3", true, -3},
        {"0", true, 0},
        {"\t42\r\n", true, 42},
        {"9223372036854775807", true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", true, std::nullopt},
        {"-9223372036854775809", true, std::nullopt},
        {"1.2.3", true, std::nullopt},
        {"build 12", true, std::nullopt},
        {"12 34", true, std::nullopt},
        {"+", true, std::nullopt},
        {"-", true, std::nullopt},
        {"", true, std::nullopt},
        {"   \n", true, std::nullopt},
        {"+-1", true, std::nullopt},
        {"\xff"
         "12",
         true, std::nullopt},
        {"\xd9\xa3", true, std::nullopt},  // an Arabic-Indic digit is not an ASCII one
        // The compiled-in number is read as it stands.
        {" 12", false, std::nullopt},
        {"12", false, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseBuildNumber(c.text, c.trim), c.want) << c.text.toStdString();
}

// An unset variable and a refused one end the same way, at the hosted address, so a bad override
// never leaves the app without a download host.
TEST(BuildNumber, TheDownloadHostFollowsTheApiBaseRules) {
    const QUrl hosted(QString::fromLatin1(Endpoints::kHostedDownloads));
    EXPECT_EQ(Endpoints::downloadsFromEnvironment(std::nullopt), hosted);
    // Plain http is accepted here for a loopback address. The result gains a trailing slash, which
    // matters when a relative name is resolved against it: without the slash, the last segment
    // "dl" would be replaced.
    EXPECT_EQ(Endpoints::downloadsFromEnvironment(QStringLiteral("http://127.0.0.1:9/dl")),
              QUrl("http://127.0.0.1:9/dl/"));
    // One reason per entry: plain http to a host that is not loopback, credentials in the address,
    // a foreign scheme, no scheme, a query, a fragment.
    for (const char* refused : {"http://example.com/", "https://u:p@h/", "ftp://h/", "h",
                                "https://h/base/?q=1", "https://h/base/#f"})
        EXPECT_EQ(Endpoints::downloadsFromEnvironment(QString::fromLatin1(refused)), hosted)
            << refused;
}

// A download host whose answers the test sets; each fetch takes the next one.
struct FakeHost {
    // Taken from the front, one per fetch. Once the list is empty, a fetch answers nullopt, which
    // AppUpdate treats as a failed check.
    QList<std::optional<qint64>> answers;
    int fetches = 0;
    // The closure holds a pointer to this host, so the host must stay in place and outlive
    // whatever was given the fetch. The count rises before the answer is chosen, so failed fetches
    // count too.
    AppUpdate::Fetch fetch() {
        return [this]() -> QCoro::Task<std::optional<qint64>> {
            ++fetches;
            co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        };
    }
};

class AppUpdateTest : public ::testing::Test {
protected:
    // The clock and host are declared before update because its initialiser uses both. Members are
    // destroyed in reverse order, so update also goes before the things it refers to.
    test::ManualClock clock;
    FakeHost host;
    AppUpdate update{host.fetch(), clock, 124, QStringLiteral("1.4")};

    // Replaces the whole answer list, so nothing left from an earlier pass can be read, then runs
    // one check to its end. Passing nullopt plays a failed fetch.
    void pass(std::optional<qint64> latest) {
        host.answers = {latest};
        test::runTask(update.checkNow());
    }
};

TEST_F(AppUpdateTest, APassComparesWithTheRunningBuild) {
    EXPECT_EQ(update.state().kind, AppUpdateState::Kind::unknown);
    pass(std::nullopt);
    EXPECT_EQ(update.state().kind, AppUpdateState::Kind::unknown);
    pass(124);
    // An equal number is not newer: 124 against 124 is current, and only 125 below becomes an
    // offer.
    EXPECT_EQ(update.state(), AppUpdateState::current(124));
    pass(125);
    EXPECT_EQ(update.state(), AppUpdateState::available(125));
    // The "1.4" given to the constructor describes the running build, so it is not attached to the
    // offered one.
    EXPECT_FALSE(update.state().shortVersion);
    EXPECT_EQ(update.offeredBuild(), 125);
    // A failed pass keeps what the last good one found.
    pass(std::nullopt);
    EXPECT_EQ(update.state(), AppUpdateState::available(125));
    // An older or negative number is never newer: the running build is current.
    pass(-3);
    // The state carries the running build, 124, and not the -3 that was fetched. The earlier offer
    // of 125 is gone too.
    EXPECT_EQ(update.state(), AppUpdateState::current(124));
    EXPECT_EQ(update.offeredBuild(), std::nullopt);
}

TEST_F(AppUpdateTest, NotNowHidesThatBuildOnlyAndNotifiesOnlyOnChange) {
    int changes = 0;
    QObject::connect(&update, &AppUpdate::changed, [&] { ++changes; });
    update.dismiss();  // nothing on offer: nothing to turn down
    EXPECT_EQ(update.dismissedBuild(), std::nullopt);
    pass(124);
    update.dismiss();
    EXPECT_EQ(update.dismissedBuild(), std::nullopt);
    // The one signal comes from unknown turning into current(124). Neither call to dismiss added
    // another, since there was no offer to hide.
    EXPECT_EQ(changes, 1);
    pass(124);  // the same answer again
    EXPECT_EQ(changes, 1);

    pass(125);
    update.dismiss();
    EXPECT_EQ(update.dismissedBuild(), 125);
    EXPECT_EQ(update.offeredBuild(), std::nullopt);
    pass(125);
    // The dismissal is remembered by number, so finding 125 again does not bring the offer back.
    EXPECT_EQ(update.offeredBuild(), std::nullopt);
    // A pass that finds nothing newer leaves the dismissal as it was.
    pass(124);
    EXPECT_EQ(update.dismissedBuild(), 125);
    pass(126);
    // 126 differs from the dismissed 125, so it is offered although the dismissal was never
    // cleared.
    EXPECT_EQ(update.offeredBuild(), 126);
}

TEST_F(AppUpdateTest, TheLoopChecksAtOnceThenEverySixHoursAndStartsOnce) {
    // The first answer is a failure, which shows that a failed check does not end the loop.
    host.answers = {std::nullopt, 130, std::nullopt};
    update.start();
    update.start();
    // A second loop would have fetched at once as well and made this 2.
    EXPECT_EQ(host.fetches, 1);
    // Stops one second short of the interval, so the next advance of a single second lands exactly
    // on six hours.
    clock.advance(std::chrono::hours(6) - std::chrono::seconds(1));
    EXPECT_EQ(host.fetches, 1);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(host.fetches, 2);
    EXPECT_EQ(update.offeredBuild(), 130);
    clock.advance(std::chrono::hours(6));
    EXPECT_EQ(host.fetches, 3);
}

TEST(AppUpdateLifetime, TheLoopStopsWithItsOwner) {
    test::ManualClock clock;
    FakeHost host;
    auto update = std::make_unique<AppUpdate>(host.fetch(), clock, 1, QStringLiteral("1"));
    update->start();
    EXPECT_EQ(host.fetches, 1);
    // Destroys the object while its loop is waiting on the clock. The clock and host live on, so a
    // loop that survived would show up as further fetches during the next twelve hours.
    update.reset();
    clock.advance(std::chrono::hours(12));
    EXPECT_EQ(host.fetches, 1);
}

TEST(NativeChrome, RelativeTimesFallOnTheLaterSideOfEachBound) {
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
    struct Case {
        qint64 ms;
        const char* want;
    };
    // Whole units are rounded down: 119000 ms is still 1 min and 3599000 ms is 59 min. The
    // exception is the first minute, where 45000 ms already reads as 1 min. Days have no larger
    // unit above them, so 864000000 ms is 10 d.
    const Case cases[] = {
        {44900, "just now"},   {45000, "1 min ago"},    {119000, "1 min ago"},
        {120000, "2 min ago"}, {3599000, "59 min ago"}, {3600000, "1 h ago"},
        {7199000, "1 h ago"},  {7200000, "2 h ago"},    {86399000, "23 h ago"},
        {86400000, "1 d ago"}, {864000000, "10 d ago"}, {-300000, "just now"},
    };
    // Subtracting the milliseconds puts the time before now, so the negative row lies five minutes
    // in the future and reads "just now" instead of a negative age.
    for (const Case& c : cases)
        EXPECT_EQ(NativeChrome::relative(now.addMSecs(-c.ms), now), QString::fromUtf8(c.want))
            << c.ms;
    EXPECT_EQ(NativeChrome::relative(QDateTime(), now), "just now");
}

}  // namespace
}  // namespace varnu
