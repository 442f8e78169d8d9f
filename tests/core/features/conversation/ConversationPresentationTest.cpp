/*
 * Pins down how conversation blocks, events and tool pairs become what is drawn: spacing, labels,
 * notice text, folded work rows, tool details and the pulse of the activity dots. The expected
 * values are written out in full, mostly as tables of cases, and strings are compared exactly, so
 * whitespace counts. Tool tests build events with the shared builders, join them through pair(),
 * and read folded rows back as one string through rows().
 */
#include <gtest/gtest.h>

#include "ConversationEvents.h"
#include "features/conversation/ConversationPresentation.h"

namespace varnu {
namespace {

using ConversationBlockKind = ConversationBlock::Kind;
using Notice = ConversationLook::Notice;

TEST(ConversationLook, GapsBetweenBlocks) {
    struct Case {
        ConversationBlockKind kind;
        // Empty when no block stands above, which gives a gap of 0 for the user block below.
        std::optional<ConversationBlockKind> before;
        int gap;
    };
    const Case cases[] = {
        {ConversationBlockKind::user, std::nullopt, 0},
        {ConversationBlockKind::user, ConversationBlockKind::work, 32},
        {ConversationBlockKind::prose, ConversationBlockKind::user, 16},
        {ConversationBlockKind::work, ConversationBlockKind::user, 16},
        {ConversationBlockKind::prose, ConversationBlockKind::work, 8},
        {ConversationBlockKind::work, ConversationBlockKind::prose, 8},
        {ConversationBlockKind::prose, ConversationBlockKind::prose, 12},
        {ConversationBlockKind::notice, ConversationBlockKind::image, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConversationLook::gapAbove(c.kind, c.before), c.gap);
}

TEST(ConversationLook, ImageLabels) {
    TranscriptEvent e = test::withKind(test::say("i", "user", ""), "image");
    EXPECT_EQ(ConversationLook::imageLabel(e), "Image");
    e.imageType = "image/png";
    EXPECT_EQ(ConversationLook::imageLabel(e), "Image \u00B7 png");
    // The "image/" is taken out even in the middle of the type, so "x/image/png" shows as "x/png".
    // 12345 bytes come to 12 KB whether divided by 1000 or 1024, so this case does not settle the
    // unit.
    e.imageType = "x/image/png";
    e.imageBytes = 12345;
    EXPECT_EQ(ConversationLook::imageLabel(e), "Image \u00B7 x/png \u00B7 12 KB");
}

TEST(ConversationLook, Notices) {
    struct Case {
        std::optional<QString> notice;
        std::optional<QString> text;
        Notice::Kind kind;
        const char* shown;
    };
    // The rows settle which source wins. An explicit notice beats a guess from the text, so "info"
    // keeps "API error: 500" plain, yet command markup beats even an explicit "api_error". Guesses
    // are strict: a trailing space defeats the compacted match and lower case defeats the API
    // error one. The recap hint matches in any case, but without an explicit "recap" it must end
    // the text, trailing whitespace aside.
    const Case cases[] = {
        {std::nullopt, "Conversation compacted", Notice::Kind::compacted, "Conversation compacted"},
        {std::nullopt, "Conversation compacted ", Notice::Kind::plain, "Conversation compacted "},
        {"compacted", "whatever", Notice::Kind::compacted, "Conversation compacted"},
        {"info", "API error: 500", Notice::Kind::plain, "API error: 500"},
        {std::nullopt, "API error: 500", Notice::Kind::apiError, "API error: 500"},
        {std::nullopt, "api error: 500", Notice::Kind::plain, "api error: 500"},
        {std::nullopt, "All done. (DISABLE RECAPS IN /CONFIG)  \n", Notice::Kind::recap,
         "All done."},
        {std::nullopt, "a (disable recaps in /config) b", Notice::Kind::plain,
         "a (disable recaps in /config) b"},
        {"recap", "kept (disable recaps in /config) here", Notice::Kind::recap,
         "kept (disable recaps in /config) here"},
        {"recap", "<local-command-stdout></local-command-stdout>", Notice::Kind::nothing, ""},
        {std::nullopt, "<local-command-stdout>out</local-command-stdout>",
         Notice::Kind::commandOutput, "out"},
        {"api_error", "<command-name>/model</command-name><command-args>opus</command-args>",
         Notice::Kind::commandChip, "/model opus"},
        {std::nullopt, "<command-name>/clear</command-name><command-args> </command-args>",
         Notice::Kind::commandChip, "/clear"},
        {std::nullopt, std::nullopt, Notice::Kind::plain, ""},
    };
    for (const Case& c : cases) {
        TranscriptEvent e = test::withKind(test::say("n", "system", ""), "notice");
        // Set after building because say() takes a plain string and could not express an absent
        // text, which the last case needs.
        e.text = c.text;
        e.notice = c.notice;
        const Notice n = ConversationLook::notice(e);
        EXPECT_EQ(n.kind, c.kind) << c.text.value_or("(none)").toStdString();
        EXPECT_EQ(n.text, QString::fromUtf8(c.shown)) << c.text.value_or("(none)").toStdString();
    }
}

// At least one side must be given: without a call, the id is read from the result unchecked. The
// id is taken before the events are moved into the pair. Leaving out the result makes the pair
// count as running.
ToolPairPtr pair(std::optional<TranscriptEvent> call, std::optional<TranscriptEvent> result) {
    auto p = std::make_shared<ToolPair>();
    p->id = call ? call->id : result->id;
    p->call = std::move(call);
    p->result = std::move(result);
    return p;
}

// "a* b c!" : a running pair marked *, ruled rows marked !.
QString rows(const ConversationLook::Work& w) {
    QStringList out;
    for (const auto& r : w.rows)
        out << r.pair->id + (r.pair->running() ? "*" : "") + (r.ruled ? "!" : "");
    return out.join(' ');
}

TEST(ConversationLook, WorkBlockFolds) {
    const std::vector<QStringList> patch{{"+x"}};
    const auto read = [](const char* id) {
        return pair(test::toolCall(id, id, "Read"), test::toolResult(QString(id) + "r", id));
    };
    const auto running = [](const char* id, const char* name) {
        return pair(test::toolCall(id, id, name), std::nullopt);
    };
    // The tool is Bash on purpose: the patch in the result is what makes this pair an edit, while
    // the summary still counts it as a command.
    const auto edit = [&](const char* id) {
        return pair(test::toolCall(id, id, "Bash"),
                    test::toolResult(QString(id) + "r", id, false, patch));
    };
    const auto failedRead = [](const char* id) {
        return pair(test::toolCall(id, id, "Read"), test::toolResult(QString(id) + "r", id, true));
    };

    // The second argument says whether this is the last block, the third whether it is open. Two
    // pairs are too few to fold, so both rows show without a header even though the block is
    // closed.
    ConversationLook::Work two = ConversationLook::work({read("a"), read("b")}, true, false);
    EXPECT_FALSE(two.header);
    EXPECT_EQ(rows(two), "a b");

    ConversationLook::Work closed = ConversationLook::work(
        {read("a"), failedRead("b"), edit("c"), running("d", "Bash"), running("e", "Grep")}, true,
        false);
    EXPECT_TRUE(closed.header);
    EXPECT_EQ(closed.failed, 1);
    EXPECT_TRUE(closed.running);
    // Running and failed calls are counted too: the commands are c and d, the files a and the
    // failed b, the search e.
    EXPECT_EQ(closed.summary, "Ran 2 commands, read 2 files, ran 1 search");
    EXPECT_EQ(rows(closed), "e*! c");  // the last running call, then the edits

    EXPECT_EQ(
        rows(ConversationLook::work({read("a"), running("d", "Bash"), edit("c")}, false, false)),
        "c");  // not the last block: no running row
    EXPECT_EQ(
        rows(ConversationLook::work({read("a"), edit("c"), running("w", "Write")}, true, false)),
        "c w*");  // a running edit shows once, among the edits
    // Three finished reads do fold, and with no edit or running call among them no row is left.
    EXPECT_EQ(rows(ConversationLook::work({read("a"), read("b"), read("c")}, true, false)), "");
    // Open, the block shows each pair in its given order and ruled, with the running one left in
    // its place.
    EXPECT_EQ(
        rows(ConversationLook::work({read("a"), edit("c"), running("d", "Bash")}, true, true)),
        "a! c! d*!");
}

TEST(ConversationLook, ToolDetails) {
    using Well = ConversationLook::Well;
    const auto bash = [](std::map<QString, JSONValue> input) {
        return test::toolCall("c", "t", "Bash", std::move(input));
    };
    const auto result = [](std::optional<QString> content, std::optional<QString> out,
                           std::optional<QString> err, bool error = false) {
        TranscriptEvent r = test::toolResult("r", "t", error);
        // All three are assigned even when empty, so a case can tell an absent output from an
        // empty string.
        r.result.edit().content = content;
        r.result.edit().stdoutText = out;
        r.result.edit().stderrText = err;
        return r;
    };
    const std::map<QString, JSONValue> ls{{"command", JSONValue::string("ls")}};

    ConversationLook::ToolDetail d = ConversationLook::toolDetail(*pair(bash(ls), std::nullopt));
    EXPECT_EQ(d.before, (std::vector<Well>{{"$ ls", std::nullopt}}));
    EXPECT_TRUE(d.after.empty());

    d = ConversationLook::toolDetail(
        *pair(bash(ls), result(std::nullopt, std::nullopt, "bad", true)));
    EXPECT_EQ(d.before, (std::vector<Well>{{"$ ls\nbad", Role::Danger}}));
    d = ConversationLook::toolDetail(*pair(bash(ls), result("a", "b", "")));
    // Here a blank line parts the command from its output and a newline ends the text, unlike the
    // failure above, where stderr follows the command directly.
    EXPECT_EQ(d.before, (std::vector<Well>{{"$ ls\n\na\nb\n", std::nullopt}}));

    // No usable command: the input list, sorted, then the output wells.
    const std::map<QString, JSONValue> odd{{"b", JSONValue::number(2)},
                                           {"a", JSONValue::string("x")},
                                           {"c", JSONValue::boolean(true)},
                                           {"command", JSONValue::number(3)}};
    TranscriptEvent failing = result("out", std::nullopt, "err", true);
    failing.truncated = 4096;
    d = ConversationLook::toolDetail(*pair(bash(odd), failing));
    // A numeric command cannot be shown as a "$" line, so it is listed like any other input. The
    // map orders its keys, whatever order they were written in above, and true reads as "yes".
    EXPECT_EQ(d.before, (std::vector<Well>{{"a: x\nb: 2\nc: yes\ncommand: 3", std::nullopt}}));
    // The error flag colours both wells, not just the one from stderr.
    EXPECT_EQ(d.after, (std::vector<Well>{{"out", Role::Danger}, {"err", Role::Danger}}));
    EXPECT_EQ(d.truncated, 4096);

    // A patch wins over the input list and hides the output.
    TranscriptEvent edited = test::toolResult("r", "t", false, {{"+a", "-b"}});
    // The input in odd holds no path, so the diff's path can only come from the result.
    edited.result.edit().filePath = "/x.c";
    edited.result.edit().content = "done";
    d = ConversationLook::toolDetail(*pair(test::toolCall("c", "t", "Edit", odd), edited));
    EXPECT_TRUE(d.before.empty());
    EXPECT_EQ(d.diff.size(), 1u);
    EXPECT_EQ(d.diffPath, "/x.c");
    EXPECT_TRUE(d.after.empty());
}

TEST(ConversationLook, ActivityDots) {
    const auto at = [](double phase) {
        return std::array<double, 3>{ConversationLook::dotOpacity(phase, 0),
                                     ConversationLook::dotOpacity(phase, 1),
                                     ConversationLook::dotOpacity(phase, 2)};
    };
    const auto near = [](std::array<double, 3> a, std::array<double, 3> b) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[size_t(i)], b[size_t(i)], 1e-9) << i;
    };
    // The values fit a cycle of length 1: opacity climbs evenly from 0.25 to 1 at 0.4, falls back
    // by 0.8, then rests. Each dot trails the one before by 0.13. At phase 0 the third dot is
    // therefore at 1 - 0.26 = 0.74, still falling: 0.25 + 0.75 * 0.06 / 0.4 = 0.3625.
    near(at(0), {0.25, 0.25, 0.3625});
    near(at(0.4), {1.0, 0.75625, 0.5125});
    EXPECT_NEAR(ConversationLook::dotOpacity(0.8, 0), 0.25, 1e-9);
    // Past 1 the phase wraps: 1.1 acts as 0.1, a quarter of the climb, so 0.25 + 0.75 / 4 =
    // 0.4375.
    EXPECT_NEAR(ConversationLook::dotOpacity(1.1, 0), 0.4375, 1e-9);
}

}  // namespace
}  // namespace varnu
