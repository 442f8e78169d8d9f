#pragma once

#include <QSet>
#include <QString>
#include <optional>

namespace varnu {

// The reasons a shared conversation is blocked for its reader, and what the reader is told.
struct TranscriptShareCopy {
    static const QSet<QString>& vocabulary();
    // The headline for a block reason; `sharedBy` names who shared, when known.
    static QString blocked(const QString& reason, const std::optional<QString>& sharedBy);
};

}  // namespace varnu
