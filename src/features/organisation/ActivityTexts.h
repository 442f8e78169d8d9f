#pragma once

#include <QDateTime>
#include <QString>

#include "wire/WireAgentHosts.h"

namespace varnu {

// The counting sentences of the activity tab and a machine's status tooltip.
namespace ActivityTexts {
// "One person is waiting for access", else the number and " people are waiting for access".
QString waitingHeader(qsizetype requests);
// While the waiting people's rows are still being read.
QString readingRequests(qint64 declared);
// "n shown", and the technical events counted but not listed when there are any.
QString countLine(qsizetype shown, qsizetype unlisted);
// Host name (never the nickname) · status · last seen, or "never".
QString statusHelp(const AgentHost& host, const QDateTime& now);
}  // namespace ActivityTexts

}  // namespace varnu
