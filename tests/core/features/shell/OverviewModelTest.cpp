/*
 * Checks what the dashboard shows for a list of workspaces and hosts: which rows a lens and a
 * filter keep, their order, and the texts of the four cards. The model is built from pointers to
 * lists the test owns, a loaded flag and a fixed time, so a test can change a list and ask the
 * same model again. An optional name collation may be kept between models. The sorting tests
 * compare rows by id, down to a list of 6000 checked against a plain stable sort.
 */
#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>

#include "features/shell/NameCollation.h"
#include "features/shell/OverviewModel.h"
#include "features/shell/WorkspaceRowModel.h"
#include "support/NavFixtures.h"

namespace varnu {
namespace {

using test::ago;
using test::host;
using test::kNow;
using test::workspace;
using Lens = OverviewModel::Lens;

// Reduces rows to their ids, so a failed comparison prints the order. The rows refer to their
// workspaces and don't own a copy of the id.
QStringList ids(const QList<OverviewModel::Row>& rows) {
    QStringList out;
    for (const auto& r : rows)
        out << r.workspace->id;
    return out;
}

TEST(OverviewModel, BeforeTheFirstLoad) {
    QList<Workspace> none;
    // No hosts and nothing loaded: the texts must say that the answer isn't known yet. The agents
    // card therefore shows a dash and no total instead of 0.
    OverviewModel m{&none, nullptr, false, kNow};
    EXPECT_EQ(m.panelSubtitle(0), "loading…");
    EXPECT_EQ(m.emptyTable(), "");
    const auto cards = m.statCards();
    EXPECT_EQ(cards[0].sub, "nothing running");
    EXPECT_EQ(cards[1].value, "—");
    EXPECT_EQ(cards[1].of, std::nullopt);
    EXPECT_EQ(cards[1].sub, "still asking");
    EXPECT_TRUE(cards[1].hero);
    EXPECT_EQ(cards[2].sub, "nothing waiting on you");
    EXPECT_EQ(cards[3].sub, "no sealed session open");
    for (Lens l : OverviewModel::lenses())
        EXPECT_EQ(m.count(l), 0);

    // Just the flag changes. The same empty list now counts as an answer, so the texts go from
    // "loading…" to saying there is nothing.
    m.hasLoadedWorkspaces = true;
    EXPECT_EQ(m.panelSubtitle(0), "0 shown");
    EXPECT_EQ(m.emptyTable(), "No workspaces yet.");
}

// The agents card wears the brand gradient only while the organisation's agents are
// unknown or there: an empty organisation gets the plain card.
TEST(OverviewModel, TheAgentsCardGlowsOnlyForAgentsThatAreThere) {
    QList<Workspace> none;
    const HostList offline{host("h1", "offline")};
    const HostList empty;
    struct Case {
        const char* what;
        const HostList* hosts;
        QString value;
        std::optional<QString> of;
        bool hero;
    } cases[] = {
        {"no host list", nullptr, "0", QString("0"), false},
        {"an empty list", &empty, "0", QString("0"), false},
        {"one offline agent", &offline, "0", QString("1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // auto copies the card, so it stays valid after the temporary model is gone.
        const auto card = OverviewModel{&none, c.hosts, true, kNow}.statCards()[1];
        EXPECT_EQ(card.value, c.value);
        EXPECT_EQ(card.of, c.of);
        EXPECT_EQ(card.hero, c.hero);
        // The dot needs an agent that is online, and none of these cases has one.
        EXPECT_FALSE(card.showDot);
    }
}

// One organisation exercising every signal and lens.
class OverviewFixture : public ::testing::Test {
protected:
    // Seven workspaces in an order unlike the sorted one, so a missing sort would show.
    // beta-failattn has both failed and needs attention, which tests that attention comes first.
    void SetUp() override {
        Workspace runAttn = workspace("zeta-attn", WorkspaceStatus::running);
        runAttn.needsAttention = true;
        Workspace failAttn = workspace("beta-failattn", WorkspaceStatus::failed);
        failAttn.needsAttention = true;
        Workspace failed = workspace("alpha-failed", WorkspaceStatus::failed);
        Workspace quiet = workspace("quiet", WorkspaceStatus::idle);
        // 61 s and 60 s lie on the two sides of the limit between a quiet workspace and a live
        // one.
        quiet.lastOutputAt = ago(61);
        quiet.e2eEnabled = true;
        Workspace edge = workspace("edge", WorkspaceStatus::running);
        edge.lastOutputAt = ago(60);
        Workspace ended = workspace("done", WorkspaceStatus::completed);
        // Encrypted but finished, so the zero-knowledge card must leave it out and count just the
        // quiet one.
        ended.e2eEnabled = true;
        Workspace claude = workspace("Claude-tool", WorkspaceStatus::unknown);
        // Its name says Claude and its agent says codex, so a filter can show which text it
        // matched.
        claude.cliAgent = "codex";
        ws = {runAttn, failAttn, failed, quiet, edge, ended, claude};
        // "Online" with a capital isn't counted as online, so the card reads 1 of 3.
        hosts = {host("h1", "online"), host("h2", "Online"), host("h3", "offline")};
    }
    // The model points at the fixture's lists, so a change a test makes to `ws` afterwards is seen
    // by a model built before it.
    OverviewModel model() { return {&ws, &hosts, true, kNow}; }

    QList<Workspace> ws;
    HostList hosts;
};

TEST_F(OverviewFixture, LensesCountsAndStableSort) {
    OverviewModel m = model();
    // attention first, failed last, the rest by display name in the locale's order.
    EXPECT_EQ(ids(m.rows(Lens::all, {})), (QStringList{"beta-failattn", "zeta-attn", "Claude-tool",
                                                       "done", "edge", "quiet", "alpha-failed"}));
    EXPECT_EQ(ids(m.rows(Lens::attention, {})), (QStringList{"beta-failattn", "zeta-attn"}));
    EXPECT_EQ(ids(m.rows(Lens::live, {})), (QStringList{"zeta-attn", "edge", "quiet"}));
    EXPECT_EQ(ids(m.rows(Lens::ended, {})),
              (QStringList{"beta-failattn", "Claude-tool", "done", "alpha-failed"}));
    // The lenses overlap: beta-failattn is under both attention and ended, and zeta-attn under
    // attention and live. That is why 2 + 3 + 4 makes 9 for a list of 7.
    EXPECT_EQ(m.count(Lens::all), 7);
    EXPECT_EQ(m.count(Lens::attention), 2);
    EXPECT_EQ(m.count(Lens::live), 3);
    EXPECT_EQ(m.count(Lens::ended), 4);

    const auto rows = m.rows(Lens::all, {});
    EXPECT_EQ(rows[4].signal, WorkspaceSignal::Live);   // exactly 60 s stays live
    EXPECT_EQ(rows[5].signal, WorkspaceSignal::Still);  // 61 s is quiet
    EXPECT_EQ(rows[0].signal, WorkspaceSignal::Attention);
}

TEST_F(OverviewFixture, FilterSearchesFiveTexts) {
    OverviewModel m = model();
    ws[0].branch = "feat/Payments";
    // The filter is trimmed and ignores case. Claude-tool runs codex, so it matches through its
    // own texts and the other six through their agent.
    EXPECT_EQ(ids(m.rows(Lens::all, "  CLAUDE  ")).size(), 7);  // every cliAgent "claude-code"...
    EXPECT_EQ(ids(m.rows(Lens::all, "codex")), (QStringList{"Claude-tool"}));
    EXPECT_EQ(ids(m.rows(Lens::all, "payments")), (QStringList{"zeta-attn"}));
    // A filter of blanks filters nothing, so the three live rows stay.
    EXPECT_EQ(ids(m.rows(Lens::live, "  ")).size(), 3);
    EXPECT_EQ(ids(m.rows(Lens::all, "/home/dev/qu")), (QStringList{"quiet"}));
    // The caller passes how many rows are shown. "of 7" is added just when that differs from the
    // whole list.
    EXPECT_EQ(m.panelSubtitle(1), "1 shown of 7");
    EXPECT_EQ(m.panelSubtitle(7), "7 shown");
    EXPECT_EQ(m.emptyTable(), "Nothing matches this filter.");
    // Counts ignore the filter.
    EXPECT_EQ(m.count(Lens::ended), 4);
}

TEST_F(OverviewFixture, CardTexts) {
    const auto cards = model().statCards();
    ASSERT_EQ(cards.size(), 4);
    // Three are active: zeta-attn and edge are live and quiet is quiet. Needing attention doesn't
    // take zeta-attn out of the live ones.
    EXPECT_EQ(cards[0], (OverviewModel::StatCard{"Active workspaces", "3", std::nullopt,
                                                 "2 live · 1 quiet", true, false}));
    EXPECT_EQ(cards[1], (OverviewModel::StatCard{"Agents online", "1", QString("3"),
                                                 "of 3 registered", true, true}));
    EXPECT_EQ(cards[2].value, "2");
    // The names follow the order of the list, not the sorted order of the table, where
    // beta-failattn comes first.
    EXPECT_EQ(cards[2].sub, "zeta-attn, beta-failattn");
    EXPECT_EQ(cards[3], (OverviewModel::StatCard{"Zero-knowledge", "1", std::nullopt,
                                                 "sessions encrypted end to end", false, false}));

    // A third one needs attention now. The card still names two and marks the rest with an
    // ellipsis.
    ws[6].needsAttention = true;
    EXPECT_EQ(model().statCards()[2].sub, "zeta-attn, beta-failattn…");
    // Leaves just the third, so the card has one name and no ellipsis.
    ws[0].needsAttention = ws[1].needsAttention = false;
    EXPECT_EQ(model().statCards()[2].sub, "Claude-tool");
}

// The counts and cards are the whole list's, whichever rows were listed first: a lens and a
// filter narrow the rows, never what the cards count.
TEST_F(OverviewFixture, CountsAreTheWholeListsWhateverWasListedFirst) {
    const OverviewModel untouched = model();
    const QList<OverviewModel::StatCard> cards = untouched.statCards();
    struct Listed {
        Lens lens;
        const char* filter;
    };
    // Covers a plain listing, a lens alone, a filter that keeps one row, one that keeps none, and
    // one that cuts across the lenses.
    const Listed firsts[] = {{Lens::all, ""},
                             {Lens::attention, ""},
                             {Lens::live, "quiet"},
                             {Lens::ended, "zzz"},
                             {Lens::all, "codex"}};
    for (const Listed& first : firsts) {
        SCOPED_TRACE(first.filter);
        // A new model for each case, so the listing is the first thing it is asked and the counts
        // come after it.
        const OverviewModel m = model();
        (void)m.rows(first.lens, QString::fromLatin1(first.filter));
        for (Lens lens : OverviewModel::lenses())
            EXPECT_EQ(m.count(lens), untouched.count(lens));
        EXPECT_EQ(m.statCards(), cards);
    }
}

TEST_F(OverviewFixture, EqualNamesKeepListOrder) {
    // The ids are in neither alphabetical nor reverse order, so a sort that fell back to the id
    // would be noticed.
    QList<Workspace> same{workspace("one"), workspace("two"), workspace("three")};
    for (Workspace& w : same)
        w.name = "same";
    OverviewModel m{&same, &hosts, true, kNow};
    EXPECT_EQ(ids(m.rows(Lens::all, {})), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(m.hostStatus(same[0]), "online");
    // A host id that isn't in the list gives no status at all, which is different from "offline".
    same[0].agentHostId = "nowhere";
    EXPECT_EQ(m.hostStatus(same[0]), std::nullopt);
}

// The dashboard keeps one collation from refresh to refresh: a renamed workspace, or a list
// of other names, must sort by the names it has now.
TEST_F(OverviewFixture, AKeptCollationSortsByTheNamesOfEachList) {
    NameCollation kept;
    QList<Workspace> list{workspace("a"), workspace("b"), workspace("c")};
    list[0].name = "alpha";
    list[1].name = "beta";
    list[2].name = "gamma";
    OverviewModel m{&list, &hosts, true, kNow};
    m.collation = &kept;
    EXPECT_EQ(ids(m.rows(Lens::all, {})), (QStringList{"a", "b", "c"}));
    // The change is made in place on the list the model points at. The position remembered for
    // "alpha" must not be used for the row that is now "zulu".
    list[0].name = "zulu";  // renamed by the next reload
    EXPECT_EQ(ids(m.rows(Lens::all, {})), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(ids(m.rows(Lens::all, "zul")), (QStringList{"a"}));
    // Rows a and b are now both "zulu" and keep their order in the list, while c moves to the
    // front as "aardvark": c, a, b.
    list[1].name = "zulu";  // equal names keep the list's order
    list[2].name = "aardvark";
    EXPECT_EQ(ids(m.rows(Lens::all, {})), (QStringList{"c", "a", "b"}));
}

// Thousands of rows, more places than one sorting pass covers, names repeating and every
// rank present: the order is rank, then the locale's collation, then the list's order, checked
// against a plain comparison sort. Twice: with no collation kept, then with one kept.
TEST_F(OverviewFixture, ALargeListSortsAsAComparisonSortWould) {
    const WorkspaceStatus statuses[] = {WorkspaceStatus::running, WorkspaceStatus::failed,
                                        WorkspaceStatus::idle, WorkspaceStatus::completed};
    QList<Workspace> many;
    // The numbers repeat after 4500 rows, and so does the choice between the two spellings, so
    // rows 4500 to 5999 have the same names as rows 0 to 1499. Row 1 and row 4501, for example,
    // are both "Task 3419". Such pairs show whether equal names keep the list's order.
    for (int i = 0; i < 6000; ++i) {
        Workspace w = workspace(QStringLiteral("w%1").arg(i), statuses[i % 4]);
        w.name =
            (i % 5 ? QStringLiteral("Task %1") : QStringLiteral("task-%1")).arg((i * 7919) % 4500);
        // Every eleventh row needs attention, whatever its status, so that rank is mixed through
        // the list as well.
        w.needsAttention = i % 11 == 0;
        many << w;
    }
    const QCollator collator(QLocale::system());
    std::vector<qsizetype> order(std::size_t(many.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    const auto rankOf = [&many](qsizetype i) {
        return OverviewModel::rank(WorkspaceRowModel::signal(many[i], kNow));
    };
    // The sort is stable, so two rows with equal rank and equal names stay in list order. That is
    // the third rule, and it needs no comparison of its own.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (rankOf(a) != rankOf(b))
            return rankOf(a) < rankOf(b);
        return collator.compare(many[a].displayName(), many[b].displayName()) < 0;
    });
    QStringList expected;
    for (qsizetype i : order)
        expected << many[i].id;

    NameCollation kept;
    for (NameCollation* collation : {static_cast<NameCollation*>(nullptr), &kept}) {
        OverviewModel m{&many, &hosts, true, kNow};
        m.collation = collation;
        // Asked twice of the same model: the second answer must equal the first, also when the
        // kept collation has already seen these names.
        EXPECT_EQ(ids(m.rows(Lens::all, {})), expected);
        EXPECT_EQ(ids(m.rows(Lens::all, {})), expected);
    }
}

}  // namespace
}  // namespace varnu
