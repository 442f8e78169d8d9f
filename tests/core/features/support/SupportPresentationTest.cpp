/*
 * Checks the wording, colours and ordering used by the status view and the feedback form. The
 * functions are static and turn records into text or roles, so each test builds small records and
 * compares the results directly. Missing values get special care: absent dates, measurements,
 * contexts and addresses each have their own wording or no text. A fixed locale is passed in where
 * numbers or dates are formatted.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/support/FeedbackTexts.h"
#include "features/support/StatusPresentation.h"

namespace varnu {
namespace {

// Fixed so that a result such as "99.50%" doesn't depend on the settings of the machine running
// the tests.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

StatusDay day(const char* name, bool ok, qint64 checks, qint64 failures) {
    return {QString::fromLatin1(name), ok, checks, failures};
}

// Status words must match in lower case. "OK" therefore reads as unavailable and "Down" as no
// data, in contrast to feedback statuses, where "Resolved" is recognised.
TEST(StatusPresentationTest, WordsAreMatchedExactly) {
    EXPECT_EQ(StatusPresentation::overall("ok").tone, Role::Success);
    EXPECT_EQ(StatusPresentation::overall("degraded").headline, "Some systems are degraded");
    EXPECT_EQ(StatusPresentation::overall("down").tone, Role::Danger);
    EXPECT_EQ(StatusPresentation::overall("OK").headline, "Status unavailable");
    EXPECT_EQ(StatusPresentation::overall("OK").tone, Role::TextDim);
    EXPECT_EQ(StatusPresentation::componentPill("degraded").text, "Degraded");
    EXPECT_EQ(StatusPresentation::componentPill("Down").text, "No data yet");
    EXPECT_EQ(StatusPresentation::severityTint("minor"), Role::Warning);
    EXPECT_EQ(StatusPresentation::severityTint("critical"), Role::Danger);
    EXPECT_EQ(StatusPresentation::severityTint("Major"), Role::TextDim);
}

TEST(StatusPresentationTest, DaysBarsAndSummaries) {
    // The number of checks comes first: with zero checks a day has no data, even though ok is
    // false. Then the ok flag wins over the failures, so the second day is Success with 3
    // failures. For the others the share decides: 2 of 4 is Warning, 3 of 4 is Danger.
    const struct {
        StatusDay d;
        Role role;
        const char* tip;
    } days[] = {
        {day("2026-01-01", false, 0, 0), Role::BgLine, "2026-01-01 · no data"},
        {day("2026-01-02", true, 4, 3), Role::Success, "2026-01-02 · all 4 checks passed"},
        {day("2026-01-03", false, 4, 2), Role::Warning, "2026-01-03 · 2 of 4 checks failed"},
        {day("2026-01-04", false, 4, 3), Role::Danger, "2026-01-04 · 3 of 4 checks failed"},
    };
    for (const auto& c : days) {
        EXPECT_EQ(StatusPresentation::dayShade(c.d).role, c.role) << c.tip;
        EXPECT_EQ(StatusPresentation::dayTooltip(c.d), c.tip);
    }
    // Days without checks are not counted as failures. If no day was measured there is a sentence
    // of its own; otherwise the unmeasured days are mentioned only when there are some.
    EXPECT_EQ(StatusPresentation::barSummary({day("a", false, 0, 0), day("b", false, 0, 0)}),
              "2 days of history: nothing measured yet.");
    EXPECT_EQ(StatusPresentation::barSummary({day("a", true, 2, 0), day("b", false, 2, 1)}),
              "2 days of history: 1 day with failures.");
    EXPECT_EQ(StatusPresentation::barSummary(
                  {day("a", true, 2, 0), day("b", false, 0, 0), day("c", false, 0, 0)}),
              "3 days of history: 0 days with failures, 2 days with no data.");

    StatusComponent c;
    // The figure is held back until at least one day has checks. An empty history and a day with
    // zero checks both hide the 99.5; the day with 3 checks added below brings it out, with two
    // decimals.
    c.uptime90d = 99.5;
    EXPECT_EQ(StatusPresentation::uptime(c, kEnglish).text, "no uptime data · 90d");
    c.days = {day("a", false, 0, 0)};
    EXPECT_EQ(StatusPresentation::uptime(c, kEnglish).role, Role::TextDim);
    c.days.push_back(day("b", true, 3, 0));
    EXPECT_EQ(StatusPresentation::uptime(c, kEnglish).text, "99.50% uptime · 90d");
}

// Open incidents come before resolved ones, the newest start first and undated ones last. openA
// and openB start together and keep their order from the answer.
TEST(StatusPresentationTest, IncidentsOpenFirstNewestFirstStable) {
    const QDateTime t0(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    auto incident = [](const char* id, std::optional<QDateTime> start,
                       std::optional<QDateTime> end) {
        StatusIncident i;
        i.id = QString::fromLatin1(id);
        i.startedAt = start;
        i.resolvedAt = end;
        return i;
    };
    const std::vector<StatusIncident> answer{
        incident("resolvedOld", t0, t0.addSecs(60)),
        incident("openUndated", std::nullopt, std::nullopt),
        incident("openA", t0, std::nullopt),
        incident("resolvedNew", t0, t0.addSecs(120)),
        incident("openB", t0, std::nullopt),
        incident("openNew", t0.addSecs(30), std::nullopt),
    };
    QStringList order;
    for (const StatusIncident& i : StatusPresentation::ordered(answer))
        order << i.id;
    EXPECT_EQ(order, (QStringList{"openNew", "openA", "openB", "openUndated", "resolvedNew",
                                  "resolvedOld"}));

    StatusIncident i = incident("x", std::nullopt, std::nullopt);
    // "ghost" has no component, so its key is shown in place of a label. When two components share
    // a key, the first label wins: "API", not "Second".
    i.components = {"api", "ghost"};
    StatusComponent api;
    api.key = "api";
    api.label = "API";
    StatusComponent twin = api;
    twin.label = "Second";
    EXPECT_EQ(StatusPresentation::affected(i, StatusPresentation::componentLabels({api, twin})),
              "API, ghost");
    EXPECT_EQ(StatusPresentation::timing(i, kEnglish), "Started —");
    // An end equal to the start still counts as resolved. The check looks for the joining words
    // and leaves the formatted times open.
    EXPECT_TRUE(
        StatusPresentation::timing(incident("y", t0, t0), kEnglish).contains(" · resolved "));
    EXPECT_EQ(StatusPresentation::staleLine(std::nullopt),
              "Couldn't refresh just now — showing the last answer we got.");
    EXPECT_EQ(StatusPresentation::footerLine(std::nullopt, QStringLiteral("just now"), kEnglish),
              "Measured — · fetched just now · refreshes every 60s.");
    EXPECT_EQ(StatusPresentation::webPage().scheme(), "https");
}

TEST(FeedbackTextsTest, ComposerSentences) {
    // Without an address the sentence still promises a copy and just leaves out where it goes.
    EXPECT_EQ(FeedbackTexts::kindNote(FeedbackKind::supportTicket, std::nullopt),
              "A ticket opens a conversation with us, and Varnu emails you a copy.");
    EXPECT_EQ(FeedbackTexts::kindNote(FeedbackKind::supportTicket, QStringLiteral("a@b.c")),
              "A ticket opens a conversation with us, and Varnu emails you a copy at a@b.c.");
    // A context with no names still gives a sentence, with "this workspace" as the subject. No
    // context at all gives an empty string.
    FeedbackContext context;
    EXPECT_EQ(FeedbackTexts::contextSentence(context),
              "Attach details of this workspace — its id, host, CLI and status.");
    context.workspaceName = "api";
    context.hostname = "devbox";
    EXPECT_EQ(FeedbackTexts::contextSentence(context),
              "Attach details of api on devbox — its id, host, CLI and status.");
    EXPECT_TRUE(FeedbackTexts::contextSentence(std::nullopt).isEmpty());
    EXPECT_EQ(FeedbackTexts::receiptCopy({"fb_9", FeedbackKind::supportTicket, "open"}),
              "Your support ticket is open — we've emailed you a copy. It's listed below as open.");
    // An unknown kind gets neutral wording with no mention of an email, and its unfamiliar status
    // is repeated as it came.
    EXPECT_EQ(FeedbackTexts::receiptCopy({"fb_9", FeedbackKind::unknown, "queued"}),
              "Your submission reached us. It's listed below as queued.");

    std::map<QString, QString> all;
    // The keys are listed out of order on purpose, so the alphabetical result below comes from the
    // map and not from the order of insertion.
    for (const char* key : {"workspaceStatus", "client", "cliAgent", "workspace", "os",
                            "workspaceId", "accountId", "role", "host", "arch", "appVersion"})
        all[QString::fromLatin1(key)] = "v";
    QStringList keys;
    for (const QString& line : FeedbackTexts::metadataLines(all))
        keys << line.section(' ', 0, 0);
    EXPECT_EQ(keys, (QStringList{"accountId", "appVersion", "arch", "cliAgent", "client", "host",
                                 "os", "role", "workspace", "workspaceId", "workspaceStatus"}));
}

TEST(FeedbackTextsTest, SubmissionRows) {
    // A closed status earns the success colour, while a word that isn't recognised gets the faint
    // one.
    EXPECT_EQ(FeedbackTexts::dotRole(FeedbackStatusKind("Resolved")), Role::Success);
    EXPECT_EQ(FeedbackTexts::dotRole(FeedbackStatusKind("Parked")), Role::TextFaint);
    EXPECT_EQ(FeedbackTexts::priorityMark(FeedbackPriority::high), "· high priority");
    // High priority was marked above; normal, unknown and missing ones leave the row without a
    // mark.
    for (auto none : {std::optional(FeedbackPriority::normal),
                      std::optional(FeedbackPriority::unknown), std::optional<FeedbackPriority>()})
        EXPECT_FALSE(FeedbackTexts::priorityMark(none));
    EXPECT_FALSE(FeedbackTexts::categoryMark(QString()));
    const QDateTime made(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    FeedbackItem item;
    item.createdAt = made;
    // An update exactly 60 s after creation is too close to be worth a line; at 61 s it appears.
    // With no creation time there is nothing to compare with, so the line is left out.
    item.updatedAt = made.addSecs(60);
    EXPECT_FALSE(FeedbackTexts::updateLine(item, kEnglish));
    item.updatedAt = made.addSecs(61);
    EXPECT_TRUE(FeedbackTexts::updateLine(item, kEnglish));
    item.createdAt.reset();
    EXPECT_FALSE(FeedbackTexts::updateLine(item, kEnglish));
    EXPECT_FALSE(FeedbackTexts::createdMark(std::nullopt));
}

}  // namespace
}  // namespace varnu
