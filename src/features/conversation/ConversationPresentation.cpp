/*
 * Works out how conversation blocks are spaced, how images and notices are worded, which rows a
 * block of tool calls shows and what an opened row contains. Results depend on the arguments
 * alone, so calls can come in any order. A notice is sorted first as a local command, then by the
 * event's own tag, then by its wording, and ends as a plain line. For tool calls, work() chooses
 * the rows of a whole block, and toolDetail() builds the content of a single pair.
 */
#include "features/conversation/ConversationPresentation.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "features/conversation/ToolLabels.h"

namespace varnu {

namespace ConversationLook {

using Kind = ConversationBlock::Kind;

// The order of the tests decides the mixed cases: a user block after another user block gets 32,
// not 16, and a work block right after a user block gets 16, not 8.
int gapAbove(Kind kind, std::optional<Kind> before) {
    if (!before)
        return 0;
    if (kind == Kind::user)
        return 32;
    if (*before == Kind::user)
        return 16;
    if (kind == Kind::work || *before == Kind::work)
        return 8;
    return 12;
}

// Type and size are each added only when the event carries them, so an event with neither reads
// just "Image". The type loses its prefix: "image/png" becomes "png".
QString imageLabel(const TranscriptEvent& event) {
    QString label = QStringLiteral("Image");
    if (event.imageType)
        label +=
            QStringLiteral(" \u00B7 ") + QString(*event.imageType).remove(QStringLiteral("image/"));
    if (event.imageBytes)
        label += QStringLiteral(" \u00B7 ") + Conversation::formatBytes(*event.imageBytes);
    return label;
}

Notice notice(const TranscriptEvent& event) {
    static const QRegularExpression kRecapHint(
        QStringLiteral(R"(\(disable recaps in /config\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    // Unlike the hint pattern, this one also takes the whitespace before the bracket, so the recap
    // body does not end in a stray space.
    static const QRegularExpression kRecapStrip(
        QStringLiteral(R"(\s*\(disable recaps in /config\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = event.text.value_or(QString());
    // Tested before any tag, so text that parses as a local command is not classified further. A
    // name wins over output, and a command with neither yields a notice of kind nothing.
    if (const std::optional<Conversation::LocalCommand> c = Conversation::localCommand(text)) {
        if (c->name)
            return {Notice::Kind::commandChip, c->args ? *c->name + u' ' + *c->args : *c->name};
        if (c->output && !c->output->isEmpty())
            return {Notice::Kind::commandOutput, *c->output};
        return {Notice::Kind::nothing, {}};
    }
    QString kind;
    // The event's own tag rules out the guesses from the text: with a tag not handled below, even
    // a text starting with "API error" ends as plain.
    if (event.notice)
        kind = *event.notice;
    else if (kRecapHint.match(text).hasMatch())
        kind = QStringLiteral("recap");
    else if (text.startsWith(QStringLiteral("API error")))
        kind = QStringLiteral("api_error");
    else if (text == u"Conversation compacted")
        kind = QStringLiteral("compacted");
    if (kind == u"recap")
        return {Notice::Kind::recap, QString(text).remove(kRecapStrip)};
    if (kind == u"compacted")
        return {Notice::Kind::compacted, QStringLiteral("Conversation compacted")};
    if (kind == u"api_error")
        return {Notice::Kind::apiError, text};
    return {Notice::Kind::plain, text};
}

bool failed(const ToolPair& pair) {
    return pair.result && pair.result->result && pair.result->result->isError;
}

bool canOpen(const ToolPair& pair) {
    return (pair.call && pair.call->tool) || (pair.result && pair.result->result);
}

Work work(const std::vector<ToolPairPtr>& tools, bool live, bool open) {
    Work w;
    // One or two pairs are listed as they are: `live` and `open` have no effect, and the summary,
    // failed count and running flag keep their defaults.
    if (tools.size() < 3) {
        for (const ToolPairPtr& p : tools)
            w.rows.push_back({p, false});
        return w;
    }
    w.header = true;
    w.summary = Conversation::summarize(tools);
    for (const ToolPairPtr& p : tools) {
        w.failed += failed(*p) ? 1 : 0;
        w.running = w.running || p->running();
    }
    if (open) {
        for (const ToolPairPtr& p : tools)
            w.rows.push_back({p, true});
        return w;
    }
    if (w.running && live) {
        // Searched from the end to show the latest running call. w.running is set only when some
        // pair runs, so the search finds one and `last` can be dereferenced.
        const auto last = std::find_if(tools.rbegin(), tools.rend(),
                                       [](const ToolPairPtr& p) { return p->running(); });
        // A running edit is left to the loop below, which lists every edit; adding it here would
        // show it twice.
        if (!Conversation::isEdit(**last))
            w.rows.push_back({*last, true});
    }
    for (const ToolPairPtr& p : tools) {
        if (Conversation::isEdit(*p))
            w.rows.push_back({p, false});
    }
    return w;
}

ToolDetail toolDetail(const ToolPair& pair) {
    ToolDetail d;
    const TranscriptEvent::ToolCall* call =
        pair.call && pair.call->tool ? &*pair.call->tool : nullptr;
    const TranscriptEvent::ToolResult* result =
        pair.result && pair.result->result ? &*pair.result->result : nullptr;
    const bool isFailed = result && result->isError;
    QStringList outputs;
    if (result) {
        for (const std::optional<QString>& part : {result->content, result->stdoutText}) {
            if (part && !part->isEmpty())
                outputs << *part;
        }
    }
    const QString output = outputs.join(u'\n');
    if (pair.result)
        d.truncated = pair.result->truncated;

    // A Bash call with a non-empty command string becomes one well that reads like a terminal, and
    // returns early so the output is not repeated in `after`. Without such a command it is shown
    // like other tools.
    if (call && call->name == u"Bash") {
        const auto command = call->input.find(QStringLiteral("command"));
        if (command != call->input.end() && command->second.kind() == JSONValue::Kind::string &&
            !command->second.toString().isEmpty()) {
            QString text = QStringLiteral("$ ") + command->second.toString();
            if (!output.isEmpty())
                text += QStringLiteral("\n\n") + output;
            if (result && result->stderrText)
                text += u'\n' + *result->stderrText;
            d.before.push_back({text, isFailed ? std::optional(Role::Danger) : std::nullopt});
            return d;
        }
    }
    // A patch takes the place of the input list, and the output and error text are then left out
    // as well.
    if (result && !result->patch.empty()) {
        d.diff = result->patch;
        d.diffPath = result->filePath;
    } else if (call && !call->input.empty()) {
        QStringList lines;
        for (const auto& [key, value] : call->input)
            lines << key + QStringLiteral(": ") + value.displayText();
        // Sorted by whole line, so the display does not depend on the order in which the input
        // yields its keys.
        lines.sort();
        d.before.push_back({lines.join(u'\n'), std::nullopt});
    }
    if (result && result->patch.empty()) {
        if (!output.isEmpty())
            d.after.push_back({output, isFailed ? Role::Danger : Role::TextMid});
        if (result->stderrText && !result->stderrText->isEmpty())
            d.after.push_back({*result->stderrText, Role::Danger});
    }
    return d;
}

// Each dot runs 0.13 of a cycle behind the one before it, rising from 0.25 to 1 until 0.4, falling
// back until 0.8, then resting. At phase 0, dot 2 has t = -0.26, which wraps to 0.74 and gives
// about 0.36.
double dotOpacity(double phase, int index) {
    const double t = phase - 0.13 * index;
    double f = t - std::trunc(t);
    if (f < 0)
        f += 1;
    if (f < 0.4)
        return 0.25 + 0.75 * f / 0.4;
    if (f < 0.8)
        return 1.0 - 0.75 * (f - 0.4) / 0.4;
    return 0.25;
}

}  // namespace ConversationLook

}  // namespace varnu
