/*
 * Checks the wording shown for tool calls: the label of a single call, the summary line for a
 * group of calls, and the helpers that format sizes, times and paths. The label cases go through
 * describe, which takes a tool's name, its input and a fallback path. The summary cases build call
 * and result pairs in memory, with either half allowed to be missing. Time expectations are
 * computed with the machine's own locale and zone, so they hold wherever the tests run.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "ConversationEvents.h"
#include "features/conversation/ToolLabels.h"

namespace varnu {
namespace {

using Conversation::Group;
using Conversation::Label;

JSONValue str(const char* s) {
    return JSONValue::string(QString::fromUtf8(s));
}

// Builds to-do items that carry only a status, the one field the expected progress count rests on.
JSONValue todos(std::initializer_list<const char*> statuses) {
    JSONValue::Array items;
    for (const char* s : statuses)
        items.push_back(JSONValue::object({{"status", str(s)}}));
    return JSONValue::array(items);
}

TEST(ToolLabels, Describe) {
    struct Case {
        std::optional<QString> name;
        std::map<QString, JSONValue> input;
        std::optional<QString> filePath;
        // Filled by position: symbol name, verb, target, detail, a flag and the group. In these
        // cases the flag is true where the target is a raw command or a search pattern, and false
        // where it is a description, a file name or a web query.
        Label label;
    };
    const auto none = std::nullopt;
    // Leading cd steps are dropped from a command: "cd /repo && cd src; make all" followed by a
    // second line becomes "make all". Of four such steps three go and the fourth stays. A
    // description takes the target's place and moves the command to the detail, unless it is
    // blank. A file path splits into name and folder, and the folder is cut to its last two parts:
    // /srv/app/src/main.c gives main.c and …/app/src. A file_path that is not a string falls back
    // to the separate path argument.
    const Case cases[] = {
        {"Bash",
         {{"command", str("cd /repo && cd src; make all\nmore")}},
         none,
         {"apple.terminal", "Ran", "make all", none, true, Group::command}},
        {"Bash",
         {{"command", str("cd /repo && make")}, {"description", str("Build it")}},
         none,
         {"apple.terminal", "Ran", "Build it", "make", false, Group::command}},
        {"Bash",
         {{"command", str("cd a; cd 'b c' && cd \"d\";cd e && ls")}},
         none,
         {"apple.terminal", "Ran", "cd e && ls", none, true, Group::command}},
        {"Bash",
         {{"command", str("ls")}, {"description", str("  ")}},
         none,
         {"apple.terminal", "Ran", "ls", none, true, Group::command}},
        {"Read",
         {{"file_path", str("/srv/app/src/main.c")}},
         none,
         {"doc.text", "Read", "main.c", "\u2026/app/src", false, Group::read}},
        {"Read",
         {{"file_path", str("/etc/hosts")}},
         none,
         {"doc.text", "Read", "hosts", "/etc", false, Group::read}},
        {"Read",
         {{"file_path", str("notes.md")}},
         none,
         {"doc.text", "Read", "notes.md", none, false, Group::read}},
        {"Read",
         {{"file_path", JSONValue::number(3)}},
         "/a/b/",
         {"doc.text", "Read", "b", "/a", false, Group::read}},
        {"Write", {}, none, {"pencil", "Wrote", "", none, false, Group::edit}},
        {"MultiEdit",
         {{"file_path", str("/x")}},
         none,
         {"pencil", "Edited", "x", none, false, Group::edit}},
        {"NotebookEdit",
         {{"notebook_path", str("/n/b.ipynb")}},
         none,
         {"pencil", "Edited", "b.ipynb", "/n", false, Group::edit}},
        {"Grep",
         {{"pattern", str("fo+")}, {"path", str("/srv/code/app")}},
         none,
         {"magnifyingglass", "Searched", "fo+", "\u2026/code/app", true, Group::search}},
        {"Glob",
         {{"pattern", str("**/*.h")}},
         none,
         {"magnifyingglass", "Listed", "**/*.h", none, true, Group::search}},
        {"WebFetch",
         {{"url", str("https://example.com/a?b")}},
         none,
         {"globe", "Fetched", "example.com", none, false, Group::web}},
        {"WebFetch",
         {{"url", str("example.com/a")}},
         none,
         {"globe", "Fetched", "example.com/a", none, false, Group::web}},
        {"WebSearch",
         {{"query", str("qt layouts")}},
         none,
         {"globe", "Searched the web", "qt layouts", none, false, Group::web}},
        {"Agent",
         {{"description", str("Find it")}},
         none,
         {"arrow.triangle.branch", "Delegated", "Find it", none, false, Group::agent}},
        {"TodoWrite",
         {{"todos", todos({"completed", "pending", "in_progress"})}},
         none,
         {"checklist", "Updated to-dos", "1/3 done", none, false, Group::todo}},
        {"TodoWrite",
         {{"todos", JSONValue::array({})}},
         none,
         {"checklist", "Updated to-dos", "", none, false, Group::todo}},
        {none, {}, "/tmp/out.txt", {"checkmark", "Result", "out.txt", none, false, Group::other}},
        {"mcp__files__read_text_file",
         {{"path", str("/a\nsecond")}},
         none,
         {"checkmark", "files \u00B7 read text file", "/a", none, false, Group::other}},
        {"mcp__my_srv__do__it",
         {},
         none,
         {"checkmark", "my_srv \u00B7 do it", "", none, false, Group::other}},
        {"mcp__solo", {}, none, {"checkmark", "mcp__solo", "", none, false, Group::other}},
        {"bash",
         {{"n", JSONValue::number(1)}},
         none,
         {"checkmark", "bash", "", none, false, Group::other}},
    };
    for (const Case& c : cases) {
        // Tool names match by exact case, so "bash" gets the generic label. A name of the form
        // mcp__server__tool splits at the first double underscore after the prefix, and
        // underscores in the tool part turn into spaces: mcp__my_srv__do__it reads "my_srv · do
        // it". Without a tool part the name is shown unchanged.
        const Label l = Conversation::describe(c.name, c.input, c.filePath);
        EXPECT_EQ(l, c.label) << c.name.value_or("(none)").toStdString() << " -> "
                              << l.verb.toStdString() << " | " << l.target.toStdString() << " | "
                              << l.detail.value_or("(none)").toStdString();
    }
}

TEST(ToolLabels, SummaryAndEdits) {
    const auto pair = [](std::optional<TranscriptEvent> call,
                         std::optional<TranscriptEvent> result) {
        auto p = std::make_shared<ToolPair>();
        // The id has to be read before the moves below empty the arguments. At least one half must
        // be given; with both, the call's id is used.
        p->id = call ? call->id : result->id;
        p->call = std::move(call);
        p->result = std::move(result);
        return p;
    };
    // All pairs made here share the same ids, so the counts expected below go by entries and not
    // by distinct ids.
    const auto calls = [&](std::initializer_list<const char*> names) {
        std::vector<ToolPairPtr> out;
        for (const char* n : names)
            out.push_back(pair(test::toolCall("c", "t", n), std::nullopt));
        return out;
    };
    EXPECT_EQ(Conversation::summarize({}), "");
    // The groups appear in a fixed order, commands before reads before edits, although an edit
    // comes first in the input. Only the first part keeps its capital letter, and the noun follows
    // the count: 1 file, 3 files.
    EXPECT_EQ(Conversation::summarize(calls({"Edit", "Bash", "Read", "Edit", "Bash", "Edit"})),
              "Ran 2 commands, read 1 file, edited 3 files");
    EXPECT_EQ(Conversation::summarize(calls({"Grep"})), "Ran 1 search");
    // A single to-do update is worded without a number; the count appears once there are several.
    EXPECT_EQ(Conversation::summarize(calls({"TodoWrite"})), "Updated to-dos");
    EXPECT_EQ(Conversation::summarize(calls({"TodoWrite", "TodoWrite", "TodoWrite"})),
              "Updated to-dos 3 times");
    // A result without its call has no tool name to go by and counts as a generic tool.
    EXPECT_EQ(Conversation::summarize({pair(std::nullopt, test::toolResult("r", "t"))}),
              "Used 1 tool");

    // Two hunks: +a and +d are added lines, -b and -e removed ones, and c is context that counts
    // for neither. The totals run across both hunks.
    const std::vector<QStringList> patch{{"+a", "-b", "c", "+d"}, {"-e"}};
    // A patch in the result makes any tool an edit, here even a shell command. The last of these
    // three checks shows that an editing tool's name is enough before a result has arrived.
    EXPECT_TRUE(Conversation::isEdit(
        *pair(test::toolCall("c", "t", "Bash"), test::toolResult("r", "t", false, patch))));
    EXPECT_FALSE(Conversation::isEdit(*pair(std::nullopt, test::toolResult("r", "t"))));
    EXPECT_TRUE(
        Conversation::isEdit(*pair(test::toolCall("c", "t", "NotebookEdit"), std::nullopt)));
    EXPECT_EQ(Conversation::diffstat(patch), (Conversation::DiffStat{2, 2}));
    EXPECT_EQ(Conversation::diffstat({}), (Conversation::DiffStat{0, 0}));
}

TEST(ToolLabels, Formats) {
    struct Bytes {
        qint64 n;
        const char* text;
    };
    // The unit is chosen before rounding: 1'048'575 bytes are still below a megabyte, so they show
    // as 1024 KB and not as 1.0 MB. Kilobytes round to whole numbers, so 1536 bytes, or 1.5 KB,
    // read 2 KB; megabytes keep one decimal.
    for (const Bytes& b : {Bytes{0, "0 B"},
                           {-5, "-5 B"},
                           {1023, "1023 B"},
                           {1536, "2 KB"},
                           {1'048'575, "1024 KB"},
                           {1'048'576, "1.0 MB"},
                           {10'485'760, "10.0 MB"}})
        EXPECT_EQ(Conversation::formatBytes(b.n), QString::fromUtf8(b.text)) << b.n;

    // The current time is passed in, so the choice between today and an earlier day does not
    // depend on when the test runs.
    const QDateTime now(QDate(2026, 3, 14), QTime(15, 0), QTimeZone::systemTimeZone());
    const QString today = Conversation::formatTime(now.toUTC().toString(Qt::ISODateWithMs), now);
    EXPECT_EQ(today, QLocale().toString(now.time(), QLocale::ShortFormat));
    // 400 days before 14 March 2026 is 7 February 2025: another day, month and year at the same
    // local time. The label must carry the month and the time but leave out the year.
    const QDateTime earlier = now.addDays(-400);
    const QString other = Conversation::formatTime(earlier.toUTC().toString(Qt::ISODate), now);
    EXPECT_TRUE(other.endsWith(QLocale().toString(earlier.time(), QLocale::ShortFormat)))
        << other.toStdString();
    EXPECT_TRUE(other.contains(QLocale().monthName(earlier.date().month(), QLocale::ShortFormat)));
    EXPECT_FALSE(other.contains(QString::number(earlier.date().year())));
    // The first of these is a well-formed time without a zone. It gives an empty text like the
    // unreadable ones, since it does not name a definite moment.
    for (const char* bad : {"2026-03-14T15:00:00", "yesterday", ""})
        EXPECT_EQ(Conversation::formatTime(QString::fromUtf8(bad), now), "") << bad;
    EXPECT_EQ(Conversation::formatTime(std::nullopt, now), "");

    // A trailing slash is ignored, and a file directly under the root has an empty folder, not
    // "/".
    EXPECT_EQ(Conversation::splitPath("/a/b/"), (Conversation::SplitPath{"b", "/a"}));
    EXPECT_EQ(Conversation::splitPath("/top"), (Conversation::SplitPath{"top", ""}));
    // Two folders fit and stay as they are; of three, the last two remain behind an ellipsis.
    EXPECT_EQ(Conversation::shortDir("/one/two"), "/one/two");
    EXPECT_EQ(Conversation::shortDir("a/b/c/"), "\u2026/b/c");
}

}  // namespace
}  // namespace varnu
