// Quick open's matching: the score ladder, the six texts and their penalties, and the order
// the panel lists.
#include <gtest/gtest.h>

#include "features/native/NativeSearch.h"

namespace varnu {
namespace {

using S = WorkspaceStatus;

QDateTime dayOfMarchAt10(int day) {
    return QDateTime(QDate(2026, 3, day), QTime(10, 0), Qt::UTC);
}

// A workspace that matches nothing but what the case sets: empty texts are never searched.
Workspace ws(const QString& id, const QString& name = {}) {
    Workspace w;
    w.id = id;
    w.name = name;
    w.agentHostHostname.clear();
    w.cliAgent = QStringLiteral("stub");
    return w;
}

QStringList ids(const QList<Workspace>& list) {
    QStringList out;
    for (const Workspace& w : list)
        out << w.id;
    return out;
}

TEST(NativeSearch, ScoresEachKindOfMatchOnItsStep) {
    struct Case {
        const char* query;
        const char* text;
        std::optional<int> score;
    };
    const QString deep = QString(150, QLatin1Char('x')) + QStringLiteral("needle");
    const Case cases[] = {
        {"api", "api", 1000},
        {"API", "api-gateway", 900},
        {"gate", "api-gateway", 796},  // after a hyphen
        {"way", "api-gateway", 692},   // inside a word
        {"agw", "api-gateway", 476},   // scattered, 3 + 3 skipped
        {"docs site", "docs-site", std::nullopt},
        {"longer than it", "short", std::nullopt},
        {"", "", 0},              // an empty query scores everywhere
        {"a", "", std::nullopt},  // an empty text never does
        {"b", "a:b", 798},        // colon is a separator
        {"b", "a@b", 798},
        {"\u00e9t\u00e9", "E\u0301T\u00c9", 1000},  // composed or not, any case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + c.text);
        EXPECT_EQ(NativeSearch::score(QString::fromUtf8(c.query), QString::fromUtf8(c.text)),
                  c.score);
    }
    // A substring deep in a text keeps its floor: 600 elsewhere, 700 at a word start.
    EXPECT_EQ(NativeSearch::score("needle", deep), 600);
    EXPECT_EQ(NativeSearch::score("needle", QString(150, 'x') + "-needle"), 700);
    // A scattered match with 100 or more skipped characters keeps its floor.
    EXPECT_EQ(NativeSearch::score("az", "a" + QString(200, 'y') + "z"), 100);
    // Offsets count what a person sees: one accented letter before is one character.
    EXPECT_EQ(NativeSearch::score("b", QStringLiteral("e\u0301b")), 699);
    EXPECT_EQ(NativeSearch::score("b", QStringLiteral("a\r\nb")), 698);  // CR LF is one
    EXPECT_EQ(NativeSearch::score("\u00e9", QStringLiteral("cafe\u0301")), 697);
}

TEST(NativeSearch, RanksTheBestTextWithItsPenalty) {
    Workspace fix = ws("1", "login-fix");
    fix.branch = QStringLiteral("fix/login");
    EXPECT_EQ(NativeSearch::rank("fix", fix), 794);  // the name beats the branch's 740

    Workspace src = ws("2");
    src.path = QStringLiteral("/home/dev/src/app");
    EXPECT_EQ(NativeSearch::rank("src", src), 510);

    Workspace agent = ws("3");
    agent.cliAgent = QStringLiteral("claude-code");
    EXPECT_EQ(NativeSearch::rank("claude", agent), 660);
    agent.cliAgent = QStringLiteral("something-new");
    EXPECT_EQ(NativeSearch::rank("unknown", agent), 760);

    Workspace project = ws("4");
    project.projectName = QStringLiteral("billing");
    project.agentHostHostname = QStringLiteral("billing");
    EXPECT_EQ(NativeSearch::rank("billing", project), 880);  // project before host

    EXPECT_EQ(NativeSearch::rank("zzz", ws("5", "api")), std::nullopt);
    EXPECT_EQ(NativeSearch::rank("", ws("6")), 0);
}

TEST(NativeSearch, ListsByRankThenActivityThenListOrder) {
    Workspace exact = ws("exact", "api");
    Workspace olderPrefix = ws("older", "api-old");
    olderPrefix.lastActivity = dayOfMarchAt10(1);
    Workspace newerPrefix = ws("newer", "api-new");
    newerPrefix.lastActivity = dayOfMarchAt10(5);
    Workspace undatedA = ws("undatedA", "api-a");
    Workspace undatedB = ws("undatedB", "api-b");
    Workspace none = ws("none", "web");
    const QList<Workspace> all{undatedA, none, olderPrefix, exact, undatedB, newerPrefix};
    EXPECT_EQ(ids(NativeSearch::results("  api ", all)),
              (QStringList{"exact", "newer", "older", "undatedA", "undatedB"}));
    EXPECT_TRUE(NativeSearch::results("api", {}).isEmpty());
}

TEST(NativeSearch, WithoutAQueryListsWhatNeedsThePersonFirst) {
    Workspace running = ws("running");
    running.status = S::running;
    running.lastActivity = dayOfMarchAt10(9);
    Workspace idleRecent = ws("idle");
    idleRecent.status = S::idle;
    idleRecent.lastActivity = dayOfMarchAt10(9);
    Workspace failedOld = ws("failed");
    failedOld.status = S::failed;
    failedOld.lastActivity = dayOfMarchAt10(1);
    Workspace waiting = ws("waiting");
    waiting.status = S::awaitingInput;
    Workspace ended = ws("ended");
    ended.status = S::completed;
    ended.lastActivity = dayOfMarchAt10(9);
    Workspace spawning = ws("spawning");
    spawning.status = S::spawning;
    spawning.lastActivity = dayOfMarchAt10(10);
    const QList<Workspace> all{ended, running, idleRecent, failedOld, spawning, waiting};
    // A query of spaces is no query.
    EXPECT_EQ(ids(NativeSearch::results("   ", all)),
              (QStringList{"waiting", "failed", "idle", "spawning", "running", "ended"}));
}

}  // namespace
}  // namespace varnu
