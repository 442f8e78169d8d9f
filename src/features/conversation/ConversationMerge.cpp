#include "features/conversation/ConversationMerge.h"

#include <unordered_set>

#include "platform/StringViewHash.h"

namespace varnu {

namespace Conversation {

namespace {
// Ids seen, as views into the events' own ids: a kept event's id keeps its text alive while
// the set is in use (moving an event moves the text, it does not copy it).
using IdSet = std::unordered_set<QStringView, StringViewHash>;
}  // namespace

// In place, and one hash per event: the usual page has no repeat, and then nothing moves.
std::vector<TranscriptEvent> dedupe(std::vector<TranscriptEvent> events) {
    IdSet seen;
    seen.reserve(events.size());
    size_t kept = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        if (!seen.insert(QStringView(events[i].id)).second)
            continue;
        if (kept != i)
            events[kept] = std::move(events[i]);
        ++kept;
    }
    events.erase(events.begin() + qsizetype(kept), events.end());
    return events;
}

ResetResult applyReset(const std::vector<TranscriptEvent>& prev,
                       std::vector<TranscriptEvent> incoming) {
    if (incoming.empty())
        return {{}, !prev.empty(), false};
    if (prev.empty())
        return {dedupe(std::move(incoming)), true, false};

    const QString& first = incoming.front().id;
    size_t k = 0;
    while (k < prev.size() && prev[k].id != first)
        ++k;
    if (k == prev.size())
        return {dedupe(std::move(incoming)), true, false};
    if (k == 0)
        return {dedupe(std::move(incoming)), false, false};

    IdSet carried;
    carried.reserve(incoming.size());
    for (const TranscriptEvent& e : incoming)
        carried.insert(QStringView(e.id));
    std::vector<TranscriptEvent> merged;
    merged.reserve(k + incoming.size());
    for (size_t i = 0; i < k; ++i) {
        if (!carried.contains(QStringView(prev[i].id)))
            merged.push_back(prev[i]);
    }
    for (TranscriptEvent& e : incoming)
        merged.push_back(std::move(e));
    return {dedupe(std::move(merged)), false, true};
}

std::optional<Extension> extension(const std::vector<TranscriptEvent>& prev,
                                   const QSet<QString>& heldIds,
                                   std::vector<TranscriptEvent>& incoming) {
    if (incoming.empty() || prev.empty() || heldIds.size() != qsizetype(prev.size()) ||
        !heldIds.contains(incoming.front().id))
        return std::nullopt;
    // Where the page begins: near the end, as a rule, so looked for from there.
    size_t at = prev.size() - 1;
    while (prev[at].id != incoming.front().id)
        --at;
    const size_t overlap = prev.size() - at;
    if (incoming.size() < overlap)
        return std::nullopt;  // it would drop the held events after its end
    for (size_t j = 0; j < overlap; ++j) {
        if (incoming[j] != prev[at + j])
            return std::nullopt;
    }
    for (size_t j = overlap; j < incoming.size(); ++j) {
        if (heldIds.contains(incoming[j].id))
            return std::nullopt;  // a held event would move
    }
    Extension out;
    out.keepCursor = at > 0;
    IdSet fresh;
    fresh.reserve(incoming.size() - overlap);
    for (size_t j = overlap; j < incoming.size(); ++j) {
        if (fresh.insert(QStringView(incoming[j].id)).second)
            out.added.push_back(std::move(incoming[j]));
    }
    return out;
}

}  // namespace Conversation

}  // namespace varnu
