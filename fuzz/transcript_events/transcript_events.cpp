// Transcript events come from the agent through the control plane: any bytes decode to a
// list of events with ids, decoding is repeatable, and grouping and merging of whatever
// decoded keep every event exactly once and never hand out two events with one id.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "common/FuzzCheck.h"
#include "features/conversation/ConversationBlocks.h"
#include "features/conversation/ConversationMerge.h"
#include "features/conversation/ToolLabels.h"
#include "features/conversation/TranscriptEvent.h"
#include "features/conversation/TranscriptFrame.h"

using namespace varnu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The whole frame as the model reads it: decoding twice gives the same members.
    const QByteArray text = fuzz::bytes(data, size);
    if (const std::optional<TranscriptFrame> frame = TranscriptFrame::decode(text)) {
        const std::optional<TranscriptFrame> again = TranscriptFrame::decode(text);
        FUZZ_CHECK(again && again->type == frame->type && again->seq == frame->seq &&
                   again->enc == frame->enc && again->available == frame->available);
        TranscriptEvent::list(frame->body.toObject().value(QLatin1StringView("events")));
    }
    // Read whole, as a worker reads a large frame: the same frame, and a clear body read
    // exactly when it is an object.
    const TranscriptRead read = TranscriptRead::of(text);
    FUZZ_CHECK(read.frame.has_value() == TranscriptFrame::decode(text).has_value());
    FUZZ_CHECK(!read.body || (read.frame && !read.frame->enc));
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size));
    const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    const std::vector<TranscriptEvent> events = TranscriptEvent::list(value);
    FUZZ_CHECK(events == TranscriptEvent::list(value));
    for (const TranscriptEvent& e : events) {
        FUZZ_CHECK(!e.id.isEmpty());
        if (e.result) {
            FUZZ_CHECK(!e.result->content || !e.result->content->isEmpty());
            for (const QStringList& hunk : e.result->patch) {
                for (const QString& line : hunk)
                    FUZZ_CHECK(!line.isEmpty());
            }
        }
    }

    // Grouping: every tool event sits in exactly one pair; pairs and blocks have ids.
    const std::vector<ConversationBlock> blocks = Conversation::blocks(events);
    size_t toolEvents = 0;
    QSet<QString> blockIds;
    for (const ConversationBlock& b : blocks) {
        FUZZ_CHECK(!b.id().isEmpty());
        if (b.kind != ConversationBlock::Kind::work)
            continue;
        FUZZ_CHECK(!b.tools.empty());
        Conversation::summarize(b.tools);
        for (const ToolPairPtr& p : b.tools) {
            FUZZ_CHECK(p->call || p->result);
            toolEvents += (p->call ? 1 : 0) + (p->result ? 1 : 0);
            const Conversation::Label label = Conversation::describe(*p);
            FUZZ_CHECK(!label.symbol.isEmpty());
        }
    }
    size_t expected = 0;
    for (const TranscriptEvent& e : events)
        expected += (e.kind == u"tool_call" && e.tool) || (e.kind == u"tool_result" && e.result);
    FUZZ_CHECK(toolEvents == expected);
    Conversation::isWorking(blocks);

    // Merging: ids unique, the page is always kept whole after deduplication.
    const std::vector<TranscriptEvent> unique = Conversation::dedupe(events);
    const size_t half = events.size() / 2;
    const std::vector<TranscriptEvent> prev(events.begin(), events.begin() + qsizetype(half));
    const std::vector<TranscriptEvent> incoming(events.begin() + qsizetype(half), events.end());
    const Conversation::ResetResult merged = Conversation::applyReset(prev, incoming);
    QSet<QString> seen;
    for (const TranscriptEvent& e : merged.events) {
        FUZZ_CHECK(!seen.contains(e.id));
        seen.insert(e.id);
    }
    for (const TranscriptEvent& e : incoming)
        FUZZ_CHECK(seen.contains(e.id));
    FUZZ_CHECK(size_t(seen.size()) <= unique.size());

    // A page found to extend the held events merges to the held list and what it adds.
    QSet<QString> heldIds;
    for (const TranscriptEvent& e : prev)
        heldIds.insert(e.id);
    std::vector<TranscriptEvent> page = incoming;
    if (std::optional<Conversation::Extension> more =
            Conversation::extension(prev, heldIds, page)) {
        std::vector<TranscriptEvent> extended = prev;
        extended.insert(extended.end(), more->added.begin(), more->added.end());
        FUZZ_CHECK(extended == merged.events);
        FUZZ_CHECK(more->keepCursor == merged.keepCursor && !merged.pin);
    } else {
        FUZZ_CHECK(page == incoming);
    }
    return 0;
}
