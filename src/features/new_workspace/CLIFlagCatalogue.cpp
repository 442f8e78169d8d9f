/*
 * Holds fixed tables of command-line flags, one per coding agent, and turns a chosen flag and
 * value into arguments. The three helpers build entries that differ only in their shape: free
 * text, a fixed set of choices, or a bare switch. flags() picks the table for an agent, and
 * tokens() on an entry then yields what that entry adds to the command line. cliCommandName() maps
 * the same agents to their program names.
 */
#include "features/new_workspace/CLIFlagCatalogue.h"

namespace varnu {

namespace {

// The placeholder goes into the shape and the blurb into the flag itself, so the argument order
// here differs from the field order. Texts are read as UTF-8 because some hold an em dash.
CLIFlag value(const char* flag, const char* title, const char* placeholder, const char* blurb) {
    return {QString::fromUtf8(flag), QString::fromUtf8(title), QString::fromUtf8(blurb),
            CLIFlag::Value{QString::fromUtf8(placeholder)}};
}

// The order of `choices` matters: defaultChoice() returns the first.
CLIFlag choice(const char* flag, const char* title, QStringList choices, const char* blurb) {
    return {QString::fromUtf8(flag), QString::fromUtf8(title), QString::fromUtf8(blurb),
            CLIFlag::Choice{std::move(choices)}};
}

CLIFlag toggle(const char* flag, const char* title, const char* blurb) {
    return {QString::fromUtf8(flag), QString::fromUtf8(title), QString::fromUtf8(blurb),
            CLIFlag::Toggle{}};
}

constexpr const char* kModelBlurb = "An alias or a full model id.";

}  // namespace

QString CLIFlag::defaultChoice() const {
    // get_if gives null for the other two shapes, so they return an empty string, as does a choice
    // flag with no choices.
    if (const auto* c = std::get_if<Choice>(&shape); c && !c->choices.isEmpty())
        return c->choices.first();
    return {};
}

QStringList CLIFlag::tokens(const QString& value) const {
    // A toggle ignores `value` altogether.
    if (isToggle())
        return {flag};
    const QString trimmed = value.trimmed();
    // A flag that needs a value is left out when the value is blank, so it can't take the next
    // argument as its value.
    if (trimmed.isEmpty())
        return {};
    // Only the ends are trimmed: " /my dir " gives "--add-dir" and "/my dir", with the inner space
    // kept in a single argument.
    return {flag, trimmed};
}

const std::vector<CLIFlag>& CLIFlagCatalogue::flags(CLIAgent agent) {
    // The tables are built on the first call and live until the program ends, so callers may keep
    // the returned reference. "default" leads the permission modes, which makes it what
    // defaultChoice() returns.
    static const std::vector<CLIFlag> claude{
        value("--model", "Model", "opus", kModelBlurb),
        choice("--permission-mode", "Permission mode",
               {"default", "plan", "acceptEdits", "bypassPermissions"},
               "How much it may do before asking."),
        toggle("--dangerously-skip-permissions", "Skip every permission prompt",
               "It edits, runs and deletes without asking. Your UNIX user's permissions are the "
               "only thing left in the way."),
        toggle("--continue", "Continue the last conversation",
               "Picks up the most recent session in this folder."),
        value("--add-dir", "Extra directory", "/absolute/path",
              "One more folder it may read and write."),
        toggle("--verbose", "Verbose", "Full turn-by-turn output."),
    };
    // The same flag text can differ in shape between agents: "--sandbox" takes one of three values
    // here but is a plain toggle for gemini. Look a flag up within its agent's table, not by its
    // text alone.
    static const std::vector<CLIFlag> codex{
        value("--model", "Model", "gpt-5-codex", kModelBlurb),
        choice("--sandbox", "Sandbox", {"read-only", "workspace-write", "danger-full-access"},
               "What it may write to."),
        choice("--ask-for-approval", "Approval", {"untrusted", "on-failure", "on-request", "never"},
               "When it stops to ask you."),
        toggle("--full-auto", "Full auto", "Workspace-write sandbox with no approval prompts."),
        toggle("--search", "Web search", "Lets it search the web."),
    };
    static const std::vector<CLIFlag> cursor{
        value("--model", "Model", "sonnet-4.5", kModelBlurb),
        toggle("--force", "Run commands without asking",
               "Skips the confirmation on every shell command it runs."),
        toggle("--resume", "Resume the last session",
               "Reopens the most recent chat in this folder."),
    };
    static const std::vector<CLIFlag> gemini{
        value("--model", "Model", "gemini-2.5-pro", kModelBlurb),
        toggle("--yolo", "Auto-approve everything", "Accepts every action without asking."),
        toggle("--all-files", "Include every file",
               "Puts the whole folder in context. Slow on a large repository."),
        toggle("--sandbox", "Sandbox", "Runs tools inside its own sandbox."),
        toggle("--debug", "Debug output", "Verbose diagnostics."),
    };
    // The model entry has a blurb of its own because the shared one promises that an alias works,
    // which isn't so here.
    static const std::vector<CLIFlag> opencode{
        value("--model", "Model", "anthropic/claude-opus-4",
              "A provider/model pair \u2014 a bare alias won't resolve here."),
        value("--agent", "Agent", "build",
              "One of opencode's agents; build and plan ship with it."),
        toggle("--auto", "Auto-approve permissions",
               "Approves anything opencode's config doesn't explicitly deny. Narrower than the "
               "other CLIs' skip-everything flags \u2014 a deny rule still stops it \u2014 and it "
               "still means it won't stop to ask you."),
        toggle("--continue", "Continue the last session",
               "Reopens the most recent session in this folder."),
    };
    static const std::vector<CLIFlag> none;
    // There is no default case, so a compiler that checks switches over enums can point out an
    // agent added later. Until it has a case, such an agent falls through to the empty table.
    switch (agent) {
        case CLIAgent::claudeCode:
            return claude;
        case CLIAgent::codex:
            return codex;
        case CLIAgent::cursor:
            return cursor;
        case CLIAgent::gemini:
            return gemini;
        case CLIAgent::opencode:
            return opencode;
        case CLIAgent::stub:
        case CLIAgent::unknown:
            break;
    }
    return none;
}

QString cliCommandName(CLIAgent agent) {
    switch (agent) {
        case CLIAgent::claudeCode:
            return QStringLiteral("claude");
        case CLIAgent::codex:
            return QStringLiteral("codex");
        case CLIAgent::cursor:
            return QStringLiteral("cursor-agent");
        case CLIAgent::gemini:
            return QStringLiteral("gemini");
        case CLIAgent::opencode:
            return QStringLiteral("opencode");
        case CLIAgent::stub:
        case CLIAgent::unknown:
            break;
    }
    // The dash stands for "no command" and is not a program name, so don't pass it on to be run.
    return QStringLiteral("\u2014");
}

}  // namespace varnu
