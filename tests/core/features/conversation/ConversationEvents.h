/*
 * Fills in transcript events one kind at a time, so a test names only the fields it cares about
 * and the rest keep their defaults. A tool call and its result share a useId, while each event has
 * an id of its own. Events are returned by value, so one builder can wrap another, as hidden()
 * does with say().
 */
#pragma once

#include "features/conversation/TranscriptEvent.h"

// Small builders of transcript events for the conversation tests.
namespace varnu::test {

inline TranscriptEvent say(const QString& id, const QString& role, const QString& text) {
    TranscriptEvent e;
    e.id = id;
    e.role = role;
    e.text = text;
    return e;
}

inline TranscriptEvent toolCall(const QString& id, const QString& useId, const QString& name,
                                std::map<QString, JSONValue> input = {}) {
    TranscriptEvent e;
    e.id = id;
    e.role = "assistant";
    e.kind = "tool_call";
    e.tool = TranscriptEvent::ToolCall{useId, name, std::move(input)};
    return e;
}

inline TranscriptEvent toolResult(const QString& id, const QString& useId, bool error = false,
                                  std::vector<QStringList> patch = {}) {
    TranscriptEvent e;
    e.id = id;
    e.role = "user";
    e.kind = "tool_result";
    TranscriptEvent::ToolResult r;
    r.toolUseId = useId;
    r.isError = error;
    r.patch = std::move(patch);
    e.result = r;
    return e;
}

// Changes a copy, so an event passed as an lvalue keeps its kind.
inline TranscriptEvent withKind(TranscriptEvent e, const QString& kind) {
    e.kind = kind;
    return e;
}

inline TranscriptEvent hidden(const QString& id, const QString& text) {
    TranscriptEvent e = say(id, "user", text);
    e.meta = true;
    return e;
}

}  // namespace varnu::test
