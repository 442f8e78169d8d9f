#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "features/conversation/TranscriptEvent.h"
#include "platform/StringViewHash.h"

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

// The grouping of a transcript kept from one event to the next, so a live event costs only
// itself: events go in through `add` in transcript order, and the blocks grow and change
// exactly as `blocks` of the whole list would give them.
class Grouping {
public:
    // Groups one more event; answers the index of the block it appended or changed (a late
    // result changes the work block of its call), or none when it shows nothing.
    std::optional<size_t> add(const TranscriptEvent& event);
    const std::vector<ConversationBlock>& blocks() const { return m_blocks; }
    std::vector<ConversationBlock> take() { return std::move(m_blocks); }
    void reserve(size_t events);

private:
    struct Placed {
        ToolPairPtr pair;
        size_t block = 0;
    };
    size_t appendTool(ToolPairPtr pair);
    std::vector<ConversationBlock> m_blocks;
    std::optional<size_t> m_openWork;
    // Tool ids share long prefixes: each node keeps its hash, so a lookup compares strings
    // only where the hashes agree (a hash that may throw is cached by the standard library).
    struct CachedIdHash {
        std::size_t operator()(QStringView v) const { return StringViewHash()(v); }
    };
    // Keyed by views into the pairs' own tool ids: the blocks keep every pair alive.
    std::unordered_map<QStringView, Placed, CachedIdHash> m_pairs;
};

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
