#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "features/conversation/TranscriptEvent.h"

namespace varnu {

// A tool call joined to the result that answers it. Shared: grouping lists the same pair in
// a work block and in its pairing table, and a late result is written into it in place.
struct ToolPair {
    QString id;  // the event that created the pair: the call, or a result without a call
    std::optional<TranscriptEvent> call;
    std::optional<TranscriptEvent> result;
    bool running() const { return call.has_value() && !result.has_value(); }
};
using ToolPairPtr = std::shared_ptr<ToolPair>;

// One item of the conversation as it is shown: a user turn, agent prose, a run of tool
// calls, an image, a notice or a local command.
struct ConversationBlock {
    enum class Kind { user, prose, work, image, notice, command };
    Kind kind = Kind::prose;
    TranscriptEvent event;           // every kind but `work`
    QString workId;                  // `work`: the id of the event that opened it
    std::vector<ToolPairPtr> tools;  // `work`
    QString name;                    // `command`: the command's name

    // Stable from one grouping to the next: "w-" and the work id, else the event's id.
    QString id() const;
};

namespace Conversation {

// Groups the events (transcript order) into blocks (display order) in one pass.
std::vector<ConversationBlock> blocks(const std::vector<TranscriptEvent>& events);
// The agent is still busy with the last turn: a user turn is last, or the last work block
// has a call without a result.
bool isWorking(const std::vector<ConversationBlock>& blocks);
// The trimmed content of the first <name>...</name> of `text` (to its end when unclosed).
std::optional<QString> tag(const QString& name, const QString& text);

struct LocalCommand {
    std::optional<QString> name;
    std::optional<QString> args;
    std::optional<QString> output;
    bool operator==(const LocalCommand&) const = default;
};
// The command a hidden entry or notice echoes; none when it names no command and no output.
std::optional<LocalCommand> localCommand(const QString& text);

}  // namespace Conversation

}  // namespace varnu
