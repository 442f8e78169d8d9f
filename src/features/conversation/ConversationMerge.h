#pragma once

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

}  // namespace Conversation

}  // namespace varnu
