/*
 * Checks the rules behind billing text and state: a time limit on calls, the sentence shown for a
 * failure, when a page may load, dates, inline markdown and input limits. The deadline test is the
 * one that runs coroutines: `race` starts an operation and stores its end in an `Outcome`, and the
 * test moves a manual clock to decide who wins, so nothing really waits. What it catches goes on
 * to `BillingFailure::describe`, which ties the deadline to its sentence. The other tests compare
 * plain return values, and relative times are measured from a fixed `now`.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "design/BillingDeadline.h"
#include "design/BillingFailure.h"
#include "design/BillingFormat.h"
#include "design/BillingLoad.h"
#include "platform/Cancellation.h"
#include "support/ManualClock.h"
#include "wire/APIError.h"
#include "wire/WireErrorCode.h"

namespace varnu {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `ProseRun`; inside the unnamed one below it would not be found, and a failed comparison would
// print raw bytes.
void PrintTo(const ProseRun& r, std::ostream* os) {
    *os << "{" << r.text.toStdString() << (r.strong ? " strong" : "") << (r.emphasis ? " em" : "")
        << (r.code ? " code" : "") << " " << r.link.toString().toStdString() << "}";
}

namespace {

using std::chrono_literals::operator""s;

// An operation that answers (or fails) after `after` on the manual clock.
QCoro::Task<int> answerAfter(test::ManualClock* clock, std::chrono::milliseconds after,
                             std::exception_ptr error, int value) {
    // The wait comes before the throw, so a failure is also due at a set moment on the clock. The
    // clock is held by pointer and must outlive the coroutine.
    co_await clock->sleep(after);
    // A null pointer means success.
    if (error)
        std::rethrow_exception(error);
    co_return value;
}

// Lives in the test and is filled by `race`. `done` separates "still running" from "ended", as
// both other fields are empty until then.
struct Outcome {
    std::optional<int> value;
    std::exception_ptr error;
    bool done = false;
};

// The test drops the returned task and does not await it. A QCoro task starts at once and carries
// on without its handle, so `clock` and `out` must live until it ends.
QCoro::Task<> race(test::ManualClock* clock, std::chrono::milliseconds limit,
                   QCoro::Task<int> operation, Outcome* out) {
    try {
        out->value = co_await BillingDeadline::run<int>(*clock, limit, std::move(operation));
    } catch (...) {
        // Nobody awaits this coroutine, so an exception has to be kept here for the test to see
        // it, be it the operation's own or the deadline's.
        out->error = std::current_exception();
    }
    // Set last and on both paths, so a true `done` means the result is in place.
    out->done = true;
}

TEST(BillingDeadline, FirstOutcomeWinsOnTheClock) {
    struct Case {
        const char* what;
        std::chrono::milliseconds answerAfter;
        bool fails;
        std::optional<int> value;
        std::optional<QString> sentence;
    };
    // The limit used below is 20s: two rows end well inside it, and the third would answer at 25s.
    const Case cases[] = {
        {"answers in time", 1s, false, 7, std::nullopt},
        {"fails with its own error", 1s, true, std::nullopt, QStringLiteral("no such thing: gone")},
        {"too slow", 25s, false, std::nullopt,
         QStringLiteral("Varnu didn't answer in time. Check your connection, then try again.")},
    };
    for (const auto& c : cases) {
        // A fresh clock for each row, so that times count from zero.
        test::ManualClock clock;
        Outcome out;
        auto error = c.fails ? std::make_exception_ptr(APIError(
                                   404, QStringLiteral("no such thing"), QStringLiteral("gone")))
                             : std::exception_ptr();
        race(&clock, 20s, answerAfter(&clock, c.answerAfter, error, 7), &out);
        // One second short of the limit: the 1s rows must have ended by now and the slow one must
        // not.
        clock.advance(19s);
        EXPECT_EQ(out.done, c.answerAfter < 19s) << c.what;
        // Now at 29s, past both the limit and the slow answer at 25s. The late 7 falls due as well
        // and must not replace the deadline error.
        clock.advance(10s);
        ASSERT_TRUE(out.done) << c.what;
        EXPECT_EQ(out.value, c.value) << c.what;
        if (c.sentence) {
            ASSERT_TRUE(out.error) << c.what;
            EXPECT_EQ(BillingFailure::describe(out.error), c.sentence) << c.what;
        } else {
            EXPECT_FALSE(out.error) << c.what;
        }
    }
}

// Several rules can fit one error, so the rows pin which comes first. Cancellation beats
// everything, then the statuses 429, 401 and 0 beat the code's own sentence, which in turn beats
// the general sentence for server trouble.
TEST(BillingFailure, DescribesInRuleOrder) {
    // Status 0 marks a call that got no HTTP answer.
    auto api = [](qint64 status, const char* code, std::optional<qint64> retry = std::nullopt,
                  std::optional<QString> detail = std::nullopt) {
        return std::make_exception_ptr(APIError(status, QString::fromUtf8(code), detail, retry));
    };
    // A code with a sentence of its own.
    std::optional<QString> anyCopy;
    QString copyCode;
    // Looks up some code that has a sentence instead of naming one, so the rows survive a change
    // in which codes have them.
    for (int i = 0; i < WireErrorCode::kKnownCount && !anyCopy; ++i) {
        WireErrorCode code{WireErrorCode::Case(i)};
        // The assignment is meant: it keeps the sentence while testing it, and the code is taken
        // from the same pass.
        if ((anyCopy = code.actionableCopy()))
            copyCode = code.raw();
    }
    // Fatal, because `*anyCopy` is read in the table below.
    ASSERT_TRUE(anyCopy);
    const QByteArray copyCodeUtf8 = copyCode.toUtf8();
    struct Case {
        const char* what;
        std::exception_ptr error;
        std::optional<QString> sentence;
    };
    // The same code appears under 429, 401, 0 and 500, and its sentence shows under 500 alone. No
    // sentence at all means there is nothing to tell the user, as after a cancellation. The thrown
    // 42 covers exceptions that don't derive from std::exception.
    const Case cases[] = {
        {"cancelled task", std::make_exception_ptr(Cancelled()), std::nullopt},
        {"cancelled call", api(0, "cancelled"), std::nullopt},
        {"deadline", std::make_exception_ptr(DeadlineExceeded(20s)),
         QStringLiteral("Varnu didn't answer in time. Check your connection, then try again.")},
        {"429 with retry-after", api(429, "whatever", 30),
         QStringLiteral("Too many requests. Try again in 30s.")},
        {"429 without", api(429, copyCodeUtf8.constData()),
         QStringLiteral("Too many requests. Try again in a minute.")},
        {"401 whatever the code", api(401, copyCodeUtf8.constData()),
         QStringLiteral("Your session ended. Sign in again to continue.")},
        {"0 even with a code that has a sentence", api(0, copyCodeUtf8.constData()),
         QStringLiteral("Can't reach Varnu. Check your connection, then try again.")},
        {"transport", api(0, "transport", std::nullopt, QStringLiteral("refused")),
         QStringLiteral("Can't reach Varnu. Check your connection, then try again.")},
        {"500 with a code that has a sentence", api(500, copyCodeUtf8.constData()), *anyCopy},
        {"503 unrecognised", api(503, "weird"),
         QStringLiteral("Varnu is having trouble right now. Try again in a moment.")},
        {"400 unrecognised", api(400, "weird", std::nullopt, QStringLiteral("bad field")),
         QStringLiteral("weird: bad field")},
        {"other error", std::make_exception_ptr(std::runtime_error("x")),
         QStringLiteral("Something went wrong. Try again.")},
        {"not an exception", std::make_exception_ptr(42),
         QStringLiteral("Something went wrong. Try again.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BillingFailure::describe(c.error), c.sentence) << c.what;
}

TEST(BillingLoad, PagesLoadOnceUnlessForcedAndNeverTwiceAtATime) {
    using Load = BillingLoad<int>;
    EXPECT_TRUE(Load::idle().shouldStart(false));
    // Forcing does not override a load that is under way, while it does reload a finished page.
    EXPECT_FALSE(Load::loading().shouldStart(true));
    EXPECT_FALSE(Load::loaded(3).shouldStart(false));
    EXPECT_TRUE(Load::loaded(3).shouldStart(true));
    // A failed page may start again without being forced, so a retry needs no special call.
    EXPECT_TRUE(Load::failed(QStringLiteral("x")).shouldStart(false));
    EXPECT_EQ(*Load::loaded(3).value(), 3);
    EXPECT_EQ(Load::failed(QStringLiteral("x")).failure(), QStringLiteral("x"));
    const auto a = BillingNotice::make(QStringLiteral("t"), std::nullopt, Tone::failed);
    const auto b = BillingNotice::make(QStringLiteral("t"), std::nullopt, Tone::failed);
    // Equal content still gives two notices: the id differs, and it counts in the comparison, so
    // repeating a message is seen as a change.
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
}

TEST(BillingFormat, AgoThresholds) {
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    struct Case {
        qint64 msAgo;
        const char* text;
    };
    // Values sit on both sides of each threshold and units are cut, not rounded: 3599000 ms is
    // 59.98 minutes and reads 59. A time ten minutes ahead, as a skewed clock can give, reads
    // "just now".
    const Case cases[] = {
        {4900, "just now"},    {5000, "5s ago"},      {59000, "59s ago"},
        {60000, "1 min ago"},  {300000, "5 min ago"}, {3599000, "59 min ago"},
        {3600000, "1 h ago"},  {10800000, "3 h ago"}, {86399000, "23 h ago"},
        {-600000, "just now"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BillingFormat::ago(now.addMSecs(-c.msAgo), now, us), QString::fromUtf8(c.text))
            << c.msAgo;
    // Exactly 24 hours is where the relative form gives way to the date; one second less still
    // reads "23 h ago".
    const QDateTime dayAgo = now.addSecs(-86400);
    EXPECT_EQ(BillingFormat::ago(dayAgo, now, us), BillingFormat::day(dayAgo, us));
    // No date gives no text here, unlike `day` and `dayAndTime`, which give a dash.
    EXPECT_EQ(BillingFormat::ago(std::nullopt, now, us), std::nullopt);
}

TEST(BillingFormat, DaysInTheLocaleAndADashWithoutADate) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Built without a zone, so it is local time and the expected day holds wherever the test runs.
    const QDateTime local(QDate(2026, 1, 5), QTime(15, 4));
    EXPECT_EQ(BillingFormat::day(local, us), QStringLiteral("Jan 5, 2026"));
    EXPECT_TRUE(
        BillingFormat::dayAndTime(local, us).startsWith(QStringLiteral("Jan 5, 2026, 3:04")));
    // Start and end are checked apart because the space before PM depends on the locale data:
    // plain in some, a narrow no-break space in others.
    EXPECT_TRUE(BillingFormat::dayAndTime(local, us).endsWith(QStringLiteral("PM")));
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_TRUE(BillingFormat::day(local, de).contains(QStringLiteral("2026")));
    // 5 January 2026 is a Monday, so a long German format with the weekday would show up here.
    EXPECT_FALSE(BillingFormat::day(local, de).contains(QStringLiteral("Montag")));
    EXPECT_EQ(BillingFormat::day(std::nullopt), QStringLiteral("\u2014"));
    EXPECT_EQ(BillingFormat::dayAndTime(std::nullopt), QStringLiteral("\u2014"));
}

TEST(BillingFormat, ProseAppliesInlineMarkdownOnly) {
    auto run = [](const char* text, bool strong = false, bool em = false, bool code = false,
                  QUrl link = QUrl()) {
        return ProseRun{QString::fromUtf8(text), strong, em, code, link};
    };
    struct Case {
        const char* in;
        QList<ProseRun> out;
    };
    // Text without working markup must come back as one run, unchanged: block marks, unclosed
    // marks, double spaces and newlines are all kept. Markup inside code stays literal, and
    // underscores within a word don't start emphasis.
    const Case cases[] = {
        {"a **bold** and _it_",
         {run("a "), run("bold", true), run(" and "), run("it", false, true)}},
        {"# not a heading", {run("# not a heading")}},
        {"two  spaces\nnext line", {run("two  spaces\nnext line")}},
        {"`code *x*`", {run("code *x*", false, false, true)}},
        {"snake_case_name", {run("snake_case_name")}},
        {"unclosed **bold", {run("unclosed **bold")}},
        {"- item", {run("- item")}},
        {"see [docs](https://varnu.dev/docs?a=1)",
         {run("see "), run("docs", false, false, false, QUrl("https://varnu.dev/docs?a=1"))}},
        // Only http and https become links; the text stays.
        {"[run me](file:///etc/passwd)", {run("run me")}},
        {"[x](javascript:alert(1))", {run("x")}},
        {"**[b](http://a.example)**", {run("b", true, false, false, QUrl("http://a.example"))}},
        {"\\*literal\\*", {run("*literal*")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BillingFormat::prose(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST(BillingInput, CountsGraphemesAndPicksTheBorder) {
    // Three emoji and two joiners: five code points and eight UTF-16 units, so `size()` would give
    // 8 where a user sees one.
    const QString family =
        QString::fromUtf8("👨‍👩‍👧");  // several code points, one character
    EXPECT_EQ(BillingInput::length(family), 1);
    EXPECT_EQ(BillingInput::length(QString::fromUtf8("e\u0301")), 1);
    EXPECT_EQ(BillingInput::length(QString()), 0);
    const QString at200(200, QLatin1Char('a'));
    EXPECT_EQ(BillingInput::counter(at200, 200), QStringLiteral("200/200"));
    // The limit itself is allowed; 201 is the first length that is over.
    EXPECT_FALSE(BillingInput::isOver(at200, 200));
    EXPECT_EQ(BillingInput::counterRole(at200, 200), Role::TextFaint);
    // 208 UTF-16 units but 201 characters, so the limit and the counter must use the same way of
    // counting.
    EXPECT_TRUE(BillingInput::isOver(at200 + family, 200));
    EXPECT_EQ(BillingInput::counter(at200 + family, 200), QStringLiteral("201/200"));
    EXPECT_EQ(BillingInput::counterRole(at200 + family, 200), Role::Danger);
    EXPECT_EQ(BillingInput::counter(QString(), 8000), QStringLiteral("0/8000"));
    // Without a limit there is no counter to show and no length is too long.
    EXPECT_EQ(BillingInput::counter(at200, std::nullopt), QString());
    EXPECT_FALSE(BillingInput::isOver(QString(5000, 'x'), std::nullopt));

    // The first flag decides alone: with it set the border is `Danger` whatever the second says.
    // The second merely picks `TextDim` over `Border`.
    EXPECT_EQ(BillingInput::borderRole(true, true), Role::Danger);
    EXPECT_EQ(BillingInput::borderRole(true, false), Role::Danger);
    EXPECT_EQ(BillingInput::borderRole(false, true), Role::TextDim);
    EXPECT_EQ(BillingInput::borderRole(false, false), Role::Border);
}

}  // namespace
}  // namespace varnu
