#include "features/conversation/ConversationMerge.h"

#include <QSet>

namespace varnu {

namespace Conversation {

// In place, and one hash per event: the usual page has no repeat, and then nothing moves.
std::vector<TranscriptEvent> dedupe(std::vector<TranscriptEvent> events) {
    QSet<QString> seen;
    seen.reserve(qsizetype(events.size()));
    size_t kept = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const qsizetype before = seen.size();
        seen.insert(events[i].id);
        if (seen.size() == before)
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

    QSet<QString> carried;
    carried.reserve(qsizetype(incoming.size()));
    for (const TranscriptEvent& e : incoming)
        carried.insert(e.id);
    std::vector<TranscriptEvent> merged;
    merged.reserve(k + incoming.size());
    for (size_t i = 0; i < k; ++i) {
        if (!carried.contains(prev[i].id))
            merged.push_back(prev[i]);
    }
    for (TranscriptEvent& e : incoming)
        merged.push_back(std::move(e));
    return {dedupe(std::move(merged)), false, true};
}

}  // namespace Conversation

}  // namespace varnu
