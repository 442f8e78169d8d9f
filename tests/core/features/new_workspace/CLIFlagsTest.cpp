/*
 * Checks two things that stand between a typed option and an agent's command line: the list of
 * known flags for each agent, and the splitter that turns free text into arguments. The catalogue
 * test walks kAllCLIAgents, flattens each flag's variant into a plain row and holds it against a
 * handwritten list, so order counts as much as content. The parser test feeds text to parseCLIArgs
 * and compares arguments and error together, because a failed parse still hands back arguments.
 */
#include <gtest/gtest.h>

#include "features/new_workspace/CLIArgsParser.h"
#include "features/new_workspace/CLIFlagCatalogue.h"

namespace varnu {
namespace {

// --- the catalogue -----------------------------------------------------------------------

struct CatalogueRow {
    CLIAgent agent;
    const char* flag;
    const char* title;
    char shape;         // 'v' value, 'c' choice, 't' toggle
    QStringList extra;  // placeholder, or the choices in order
};

TEST(CLIFlagCatalogue, EveryRowInOrder) {
    // The expected order is that of kAllCLIAgents, and within an agent that of its flag list. A
    // flag added or moved in the catalogue needs the same change here and, if added, in the count
    // below.
    const std::vector<CatalogueRow> rows = {
        {CLIAgent::claudeCode, "--model", "Model", 'v', {"opus"}},
        {CLIAgent::claudeCode,
         "--permission-mode",
         "Permission mode",
         'c',
         {"default", "plan", "acceptEdits", "bypassPermissions"}},
        {CLIAgent::claudeCode,
         "--dangerously-skip-permissions",
         "Skip every permission prompt",
         't',
         {}},
        {CLIAgent::claudeCode, "--continue", "Continue the last conversation", 't', {}},
        {CLIAgent::claudeCode, "--add-dir", "Extra directory", 'v', {"/absolute/path"}},
        {CLIAgent::claudeCode, "--verbose", "Verbose", 't', {}},
        {CLIAgent::codex, "--model", "Model", 'v', {"gpt-5-codex"}},
        {CLIAgent::codex,
         "--sandbox",
         "Sandbox",
         'c',
         {"read-only", "workspace-write", "danger-full-access"}},
        {CLIAgent::codex,
         "--ask-for-approval",
         "Approval",
         'c',
         {"untrusted", "on-failure", "on-request", "never"}},
        {CLIAgent::codex, "--full-auto", "Full auto", 't', {}},
        {CLIAgent::codex, "--search", "Web search", 't', {}},
        {CLIAgent::cursor, "--model", "Model", 'v', {"sonnet-4.5"}},
        {CLIAgent::cursor, "--force", "Run commands without asking", 't', {}},
        {CLIAgent::cursor, "--resume", "Resume the last session", 't', {}},
        {CLIAgent::gemini, "--model", "Model", 'v', {"gemini-2.5-pro"}},
        {CLIAgent::gemini, "--yolo", "Auto-approve everything", 't', {}},
        {CLIAgent::gemini, "--all-files", "Include every file", 't', {}},
        {CLIAgent::gemini, "--sandbox", "Sandbox", 't', {}},
        {CLIAgent::gemini, "--debug", "Debug output", 't', {}},
        {CLIAgent::opencode, "--model", "Model", 'v', {"anthropic/claude-opus-4"}},
        {CLIAgent::opencode, "--agent", "Agent", 'v', {"build"}},
        {CLIAgent::opencode, "--auto", "Auto-approve permissions", 't', {}},
        {CLIAgent::opencode, "--continue", "Continue the last session", 't', {}},
    };
    std::vector<CatalogueRow> actual;
    for (CLIAgent agent : kAllCLIAgents)
        for (const CLIFlag& f : CLIFlagCatalogue::flags(agent)) {
            // Starts as a toggle: a shape that is neither Value nor Choice leaves the 't' and the
            // empty extra as they are.
            CatalogueRow row{agent, nullptr, nullptr, 't', {}};
            if (const auto* v = std::get_if<CLIFlag::Value>(&f.shape)) {
                row.shape = 'v';
                row.extra = {v->placeholder};
            } else if (const auto* c = std::get_if<CLIFlag::Choice>(&f.shape)) {
                row.shape = 'c';
                row.extra = c->choices;
            }
            EXPECT_FALSE(f.blurb.isEmpty()) << f.flag.toStdString();
            actual.push_back(row);
            const size_t i = actual.size() - 1;
            // A catalogue longer than the list must stop here, before rows[i] is read past the
            // end. With 23 rows the last good index is 22.
            ASSERT_LT(i, rows.size());
            EXPECT_EQ(rows[i].agent, agent) << i;
            EXPECT_EQ(QString::fromUtf8(rows[i].flag), f.flag) << i;
            EXPECT_EQ(QString::fromUtf8(rows[i].title), f.title) << i;
            EXPECT_EQ(rows[i].shape, row.shape) << i;
            EXPECT_EQ(rows[i].extra, row.extra) << i;
        }
    // The loop compares only what the catalogue returns, so flags missing from its end would pass
    // unseen without this count: 6 + 5 + 3 + 5 + 4 = 23.
    EXPECT_EQ(actual.size(), 23u);
    EXPECT_TRUE(CLIFlagCatalogue::flags(CLIAgent::stub).empty());
    EXPECT_TRUE(CLIFlagCatalogue::flags(CLIAgent::unknown).empty());
}

TEST(CLIFlagCatalogue, TokensTrimAndDropBlankValues) {
    // Indexes 0 and 5 are --model and --verbose by the order the test above fixes.
    const auto& claude = CLIFlagCatalogue::flags(CLIAgent::claudeCode);
    const CLIFlag& model = claude[0];
    const CLIFlag& verbose = claude[5];
    EXPECT_EQ(model.tokens("  opus  "), QStringList({"--model", "opus"}));
    EXPECT_EQ(model.tokens(" \n\t "), QStringList());
    // A toggle has no value to carry, so the text passed in does not reach the tokens.
    EXPECT_EQ(verbose.tokens("ignored"), QStringList({"--verbose"}));
    EXPECT_EQ(cliCommandName(CLIAgent::cursor), "cursor-agent");
    // A stub agent gets a dash in place of a command name.
    EXPECT_EQ(cliCommandName(CLIAgent::stub), QString::fromUtf8("\u2014"));
}

// --- the parser --------------------------------------------------------------------------

const QString kUnclosed =
    QStringLiteral("The CLI options have an unclosed \". Close it, or remove it.");
const QString kEmpty = QStringLiteral(
    "The CLI options contain an empty \"\". Put something between the quotes, or remove them.");

struct ParseCase {
    const char* name;
    QString text;
    // Holds also when error is set: the whole arguments found in spite of it.
    QStringList args;
    std::optional<QString> error;
};

TEST(ParseCLIArgs, Table) {
    // Quotes group words and are then dropped, and they need not stand at an argument's edge: a"b
    // c"d becomes the one argument ab cd. An unclosed quote drops the whole argument it sits in,
    // so x y"z w yields x alone and not y. Empty quotes add no argument, yet reading goes on
    // behind them: a "" b gives a and b along with the error.
    const std::vector<ParseCase> cases = {
        {"empty", "", {}, std::nullopt},
        {"white space only", " \t\n ", {}, std::nullopt},
        {"words", "--max-turns 30", {"--max-turns", "30"}, std::nullopt},
        {"tabs and line breaks", "--max-turns\t\r\n30\n", {"--max-turns", "30"}, std::nullopt},
        {"no-break and ideographic space separate",
         QString::fromUtf8("a\u00a0b\u3000c"),
         {"a", "b", "c"},
         std::nullopt},
        {"quoted words", "--append \"two words\"", {"--append", "two words"}, std::nullopt},
        {"quotes inside an argument", "a\"b c\"d", {"ab cd"}, std::nullopt},
        {"single quotes are ordinary", "'two words'", {"'two", "words'"}, std::nullopt},
        {"backslash joins nothing", "a\\ b", {"a\\", "b"}, std::nullopt},
        {"quoted spaces", "\"  \"", {"  "}, std::nullopt},
        {"unclosed quote keeps what came before", "x \"y", {"x"}, kUnclosed},
        {"unclosed quote after a full argument", "x y\"z w", {"x"}, kUnclosed},
        {"empty quotes", "x \"\"", {"x"}, kEmpty},
        {"empty quotes alone", "\"\"", {}, kEmpty},
        {"empty quotes between", "a \"\" b", {"a", "b"}, kEmpty},
        // A quote carrying a combining mark is one character, not a quote; a space with one
        // is no separator: nothing is split inside a character.
        {"quote with a combining mark",
         QString::fromUtf8("a\"\u0301b"),
         {QString::fromUtf8("a\"\u0301b")},
         std::nullopt},
        {"space with a combining mark",
         QString::fromUtf8("a \u0301b"),
         {QString::fromUtf8("a \u0301b")},
         std::nullopt},
        {"emoji with a joiner stays whole",
         QString::fromUtf8("\U0001F469\u200D\U0001F4BB x"),
         {QString::fromUtf8("\U0001F469\u200D\U0001F4BB"), "x"},
         std::nullopt},
    };
    for (const ParseCase& c : cases) {
        const CLIParse p = parseCLIArgs(c.text);
        EXPECT_EQ(p.args, c.args) << c.name;
        EXPECT_EQ(p.error, c.error) << c.name;
    }
}

}  // namespace
}  // namespace varnu
