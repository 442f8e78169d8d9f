#pragma once

#include <QString>
#include <optional>

#include "wire/WireAudit.h"

namespace varnu {

// The audit trail in words: each recorded action the activity list can put into a sentence
// has a verb phrase ("started a workspace"); the rest is counted, not listed.
namespace ActivityPhrase {
// The phrase of an action, else the action text itself.
QString verb(const QString& action);
// Whether the action has a phrase (only those are listed).
bool hasVerb(const QString& action);
// The number of actions that have a phrase.
int verbCount();
// A one-line summary of the event's metadata: the first ten well-known keys that hold a
// non-empty text or a number, joined by " · "; none when nothing fits.
std::optional<QString> detail(const AuditEvent& event);
// A number as the detail line writes it: whole numbers without a fraction, others in the
// shortest form that reads back as the same number.
QString number(double value);
}  // namespace ActivityPhrase

}  // namespace varnu
