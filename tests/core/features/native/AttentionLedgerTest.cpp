// The attention list and the ledger that decides what is announced and withdrawn.
#include <gtest/gtest.h>

#include "features/native/AttentionItem.h"
#include "features/native/AttentionLedger.h"

namespace varnu {
namespace {

using S = WorkspaceStatus;

// The minute must be 0 to 59, since QTime is invalid beyond that and the comparisons between times
// would lose their meaning.
QDateTime minutePast10(int minute) {
    return QDateTime(QDate(2026, 3, 1), QTime(10, minute), Qt::UTC);
}

// The id doubles as the name, which is why alert titles can be checked against it. The values are
// positional and must stay in the order AttentionItem takes them. Passing nullopt as the activity
// differs from leaving it out, which gives 10:00.
AttentionItem item(const QString& id, S status = S::idle,
                   std::optional<QDateTime> activity = minutePast10(0)) {
    return AttentionItem{id, id, QStringLiteral("box"), status, false, std::nullopt, activity};
}

// Keeps the order of the items, so comparing the result also checks how they were sorted.
QStringList ids(const QList<AttentionItem>& items) {
    QStringList out;
    for (const AttentionItem& i : items)
        out << i.id;
    return out;
}

TEST(AttentionItem, ListKeepsFlaggedWorkspacesNewestFirstThenByName) {
    auto ws = [](const QString& name, bool flagged, std::optional<QDateTime> activity,
                 S status = S::idle) {
        Workspace w;
        w.id = name;
        w.name = name;
        // The flag is set apart from the status because it alone decides whether a workspace is
        // listed.
        w.needsAttention = flagged;
        w.lastActivity = activity;
        w.status = status;
        return w;
    };
    // The input is shuffled on purpose. "failed-unflagged" has the latest time, 10:59, yet is
    // dropped. "alpha" and "Beta" tie at 10:05 and fall back to the name without regard to case; a
    // plain character comparison would put "Beta" first. Undated entries come after all dated
    // ones, again by name.
    const QList<Workspace> list{
        ws("undated-b", true, std::nullopt),
        ws("old", true, minutePast10(1)),
        ws("failed-unflagged", false, minutePast10(59), S::failed),
        ws("Beta", true, minutePast10(5)),
        ws("alpha", true, minutePast10(5)),
        ws("undated-A", true, std::nullopt),
        ws("new", true, minutePast10(9)),
    };
    EXPECT_EQ(ids(AttentionItem::list(list)),
              (QStringList{"new", "alpha", "Beta", "old", "undated-A", "undated-b"}));
}

TEST(AttentionItem, TextsDependOnTheStatusOnly) {
    AttentionItem asking = item("api", S::awaitingInput);
    asking.hostName = QStringLiteral("devbox");
    EXPECT_EQ(asking.alertTitle(), "api is asking permission");
    EXPECT_EQ(asking.alertBody(), "The agent stopped for input on devbox.");
    // A failed workspace gets the same words as an idle or completed one, and the failure reason
    // set below stays out of both texts.
    for (S status : {S::idle, S::completed, S::failed}) {
        AttentionItem done = asking;
        done.status = status;
        done.failureReason = QStringLiteral("boom");
        EXPECT_EQ(done.alertTitle(), "api finished its turn");
        EXPECT_EQ(done.alertBody(), "The agent is done on devbox. Open it when you can.");
    }
}

// The body is markup on servers that announce "body-markup": a host name enrolled by
// someone else must not become a tag there.
TEST(AttentionItem, BodyEscapesMarkupInTheHostName) {
    struct Case {
        const char* host;
        const char* body;
    };
    // The characters <, > and & are replaced while quotes stay as they are. An ampersand is
    // escaped even when it already begins an entity, so "&lt;" becomes "&amp;lt;" and is displayed
    // as it was typed. An empty host name is not replaced by any other word.
    const Case cases[] = {
        {"devbox", "The agent stopped for input on devbox."},
        {"<a href=\"https://evil.test\">x</a>",
         "The agent stopped for input on &lt;a href=\"https://evil.test\"&gt;x&lt;/a&gt;."},
        {"a&b", "The agent stopped for input on a&amp;b."},
        {"&lt;", "The agent stopped for input on &amp;lt;."},
        {"<img src=x>", "The agent stopped for input on &lt;img src=x&gt;."},
        {"", "The agent stopped for input on ."},
    };
    for (const Case& c : cases) {
        AttentionItem asking = item("api", S::awaitingInput);
        asking.hostName = QString::fromUtf8(c.host);
        EXPECT_EQ(asking.alertBody(), QString::fromUtf8(c.body)) << c.host;
        AttentionItem done = asking;
        done.status = S::completed;
        // The finished text has its own wording, so it is checked for the absence of a raw tag
        // opener and for an intact ending.
        EXPECT_FALSE(done.alertBody().contains(u'<')) << c.host;
        EXPECT_TRUE(done.alertBody().endsWith(". Open it when you can.")) << c.host;
    }
}

// One workspace's course through a primed ledger, step by step.
TEST(AttentionLedger, AnnouncesEachNewTurnAndWithdrawsWhatLeaves) {
    // The steps share one ledger, so each depends on what the earlier ones left behind. Moving or
    // removing one changes the results of those after it.
    struct Step {
        const char* what;
        QList<AttentionItem> items;
        const char* viewed;  // opened by the person before this step, or null
        QStringList announce;
        QStringList retract;
    };
    // A turn is announced again when its status changes, or when its activity moves after the
    // person opened it. So a's move from 10:00 to 10:03 is silent, the move to 10:04 is announced
    // because a was opened at 10:03, and the move to 10:05 is silent again because that opening
    // has been used up.
    const Step steps[] = {
        {"first call only records", {item("a"), item("b"), item("c")}, nullptr, {}, {}},
        {"unchanged", {item("a"), item("b"), item("c")}, nullptr, {}, {}},
        {"a new one is announced",
         {item("a"), item("b"), item("c"), item("d")},
         nullptr,
         {"d"},
         {}},
        {"once", {item("a"), item("b"), item("c"), item("d")}, nullptr, {}, {}},
        {"a status change is announced",
         {item("a", S::awaitingInput), item("b"), item("c"), item("d")},
         nullptr,
         {"a"},
         {}},
        {"activity alone is not",
         {item("a", S::awaitingInput, minutePast10(3)), item("b"), item("c"), item("d")},
         nullptr,
         {},
         {}},
        {"opened, then activity moves: announced",
         {item("a", S::awaitingInput, minutePast10(4)), item("b"), item("c"), item("d")},
         "a",
         {"a"},
         {}},
        {"seen went with that turn",
         {item("a", S::awaitingInput, minutePast10(5)), item("b"), item("c"), item("d")},
         nullptr,
         {},
         {}},
        {"leaving is withdrawn once",
         {item("a", S::awaitingInput, minutePast10(5)), item("c"), item("d")},
         nullptr,
         {},
         {"b"}},
        {"coming back is new",
         {item("a", S::awaitingInput, minutePast10(5)), item("b"), item("c"), item("d")},
         nullptr,
         {"b"},
         {}},
    };
    AttentionLedger ledger;
    // Holds the previous step's list, which is what the person had in front of them when opening a
    // workspace.
    QList<AttentionItem> attention;
    for (const Step& step : steps) {
        // The opening has to be recorded before the new list is compared. Afterwards, the ledger
        // would tie it to the new turn and announce nothing.
        if (step.viewed)
            ledger.view(QString::fromLatin1(step.viewed), attention);
        const AttentionLedger::Change change = ledger.change(step.items);
        EXPECT_EQ(ids(change.announce), step.announce) << step.what;
        QStringList retract = change.retract;
        // Sorted so that the order of withdrawals is not part of what is tested; announcements are
        // compared in the order they are given.
        retract.sort();
        EXPECT_EQ(retract, step.retract) << step.what;
        attention = step.items;
    }
}

TEST(AttentionLedger, OpeningWhatIsNotListedForgetsItAndAnEmptyListWithdrawsAll) {
    AttentionLedger ledger;
    // The first call primes the ledger: both items are recorded as announced without being
    // reported.
    ledger.change({item("a"), item("b")});
    ledger.view("a", {item("a"), item("b")});
    EXPECT_TRUE(ledger.seen.contains("a"));
    ledger.view("gone", {item("a"), item("b")});
    // Opening an id that was never listed leaves the records of a and b untouched.
    EXPECT_EQ(ledger.announced.size(), 2);

    // Opened at its current turn: nothing new until the turn changes.
    EXPECT_TRUE(ledger.change({item("a"), item("b")}).announce.isEmpty());
    // The list passed in decides the outcome, not the ledger's own record: b is known to the
    // ledger but missing from this list, so it is forgotten.
    ledger.view("b", {item("a")});  // b is no longer on the list the person sees
    EXPECT_FALSE(ledger.announced.contains("b"));

    const AttentionLedger::Change empty = ledger.change({});
    // Only a is withdrawn, because b was already forgotten above and would otherwise appear here
    // too.
    EXPECT_EQ(empty.retract, QStringList{"a"});
    EXPECT_TRUE(empty.announce.isEmpty());
    // Seen marks go with the items, so a workspace that returns later does not meet an old one.
    EXPECT_TRUE(ledger.seen.isEmpty());
}

TEST(AttentionLedger, TurnsWithoutActivityAreEqualAndAResetPrimesAgain) {
    AttentionLedger ledger;
    // Two missing activities must compare as equal. Otherwise an undated workspace could look like
    // a new turn on every refresh.
    ledger.change({item("a", S::idle, std::nullopt)});
    EXPECT_TRUE(ledger.change({item("a", S::idle, std::nullopt)}).announce.isEmpty());
    // A new ledger is unprimed, so the next call only records: z is not announced though it was
    // never listed before, and nothing is withdrawn.
    ledger = AttentionLedger{};
    const AttentionLedger::Change fresh = ledger.change({item("a"), item("z")});
    EXPECT_TRUE(fresh.announce.isEmpty());
    EXPECT_TRUE(fresh.retract.isEmpty());
}

}  // namespace
}  // namespace varnu
