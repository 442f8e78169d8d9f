/*
 * Composes the short sentences of the activity tab from counts and host fields passed in by the
 * caller. The functions hold no state and don't call one another; singular wording is chosen for
 * exactly one, so zero takes the plural.
 */
#include "features/organisation/ActivityTexts.h"

#include "features/hosts/HostsTime.h"

namespace varnu::ActivityTexts {

QString waitingHeader(qsizetype requests) {
    if (requests == 1)
        return QStringLiteral("One person is waiting for access");
    return QString::number(requests) + QStringLiteral(" people are waiting for access");
}

QString readingRequests(qint64 declared) {
    if (declared == 1)
        return QStringLiteral("One person is waiting — reading the request…");
    return QString::number(declared) +
           QStringLiteral(" people are waiting — reading the requests…");
}

QString countLine(qsizetype shown, qsizetype unlisted) {
    // Zero or less leaves out the second half. With 12 shown and 1 unlisted the line reads "12
    // shown · 1 technical event not listed"; with 2 unlisted it says "events".
    if (unlisted < 1)
        return QString::number(shown) + QStringLiteral(" shown");
    return QString::number(shown) + QStringLiteral(" shown · ") + QString::number(unlisted) +
           QStringLiteral(" technical ") +
           (unlisted == 1 ? QStringLiteral("event") : QStringLiteral("events")) +
           QStringLiteral(" not listed");
}

QString statusHelp(const AgentHost& host, const QDateTime& now) {
    return host.hostname + QStringLiteral(" · ") + host.status + QStringLiteral(" · last seen ") +
           (host.lastSeenAt ? HostsTime::relative(*host.lastSeenAt, now) : QStringLiteral("never"));
}

}  // namespace varnu::ActivityTexts
