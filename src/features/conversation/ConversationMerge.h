#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "features/conversation/TranscriptEvent.h"

namespace varnu {

namespace Conversation {

// The list with only the first event of each id, order kept.
std::vector<TranscriptEvent> dedupe(std::vector<TranscriptEvent> events);

struct ResetResult {
    std::vector<TranscriptEvent> events;
    bool pin = false;         // jump to the newest event
    bool keepCursor = false;  // the held list still reaches further back than the page
};
// Merges a page that replaces the held events (the answer to a subscription) with them,
// without duplicates: older held events before the page's first one stay in front of it.
ResetResult applyReset(const std::vector<TranscriptEvent>& prev,
                       std::vector<TranscriptEvent> incoming);

struct Extension {
    std::vector<TranscriptEvent> added;
    bool keepCursor = false;  // as in ResetResult
};
// The usual answer to a resubscription only extends the held events: it begins inside them,
// repeats their tail unchanged and brings new events after it. Then merging it gives the held
// list with `added` after it, and nothing held changes; none for any other page (`incoming`
// is then left as it was). `heldIds` are the ids of `prev`; a list holding an id twice never
// counts as extended.
std::optional<Extension> extension(const std::vector<TranscriptEvent>& prev,
                                   const QSet<QString>& heldIds,
                                   std::vector<TranscriptEvent>& incoming);

}  // namespace Conversation

}  // namespace varnu
