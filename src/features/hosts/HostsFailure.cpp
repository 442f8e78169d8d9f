/*
 * Turns a failed hosts action into the sentence a person reads. The general wording is the base:
 * the coding-agent and orphan variants try their own cases first and fall back to it, and the
 * server's detail is compared with it so that nothing is shown twice.
 */
#include "features/hosts/HostsFailure.h"

#include "wire/WireErrorCode.h"

namespace varnu {

QString HostsFailure::text() const {
    switch (kind) {
        case Kind::notReady:
            return QStringLiteral("This screen isn't connected yet. Close it and open it again.");
        case Kind::timedOut:
            return QStringLiteral(
                "Varnu didn't answer in time. It may still have gone through — refresh to see "
                "where things stand.");
        case Kind::other:
            return description;
        // Leaves the switch because everything below reads the error, which the api kind alone
        // carries.
        case Kind::api:
            break;
    }
    if (error->status == 0)
        return QStringLiteral("Can't reach Varnu. Check your connection — nothing was changed.");
    // From here the most helpful wording wins: known advice, then the server's detail, then the
    // bare code. With none of them, a 500 reads "Varnu answered HTTP 500."
    if (std::optional<QString> copy = WireErrorCode(error->code).actionableCopy())
        return *copy;
    if (error->detail && !error->detail->isEmpty())
        return *error->detail;
    if (!error->code.isEmpty())
        return error->code;
    return QStringLiteral("Varnu answered HTTP %1.").arg(error->status);
}

std::optional<QString> HostsFailure::serverDetail() const {
    if (kind != Kind::api || !error->detail || error->detail->isEmpty())
        return std::nullopt;
    if (*error->detail == text())
        return std::nullopt;
    return error->detail;
}

QString HostsFailure::cliText() const {
    // Codes that WireErrorCode recognises skip this block and keep their general wording.
    if (kind == Kind::api && WireErrorCode(error->code).kind() == WireErrorCode::unrecognised) {
        if (error->code == QLatin1String("clis_timeout"))
            return QStringLiteral(
                "This machine’s agent is too old to answer what it has installed. Update the "
                "agent above and the list appears.");
        if (error->code == QLatin1String("agent_reply_empty"))
            return QStringLiteral(
                "The agent answered without a list. Try again — if it keeps happening, update "
                "the agent.");
    }
    return text();
}

QString HostsFailure::orphanCloseText() const {
    if (kind == Kind::api) {
        // The hint comes before the status, so a 409 that carries one shows the hint and not the
        // offline sentence.
        if (error->body && error->body->hint && !error->body->hint->isEmpty())
            return *error->body->hint;
        if (error->status == 409)
            return QStringLiteral("The agent went offline. Reconnect it and try again.");
        if (error->status == 404)
            return QStringLiteral("That session is no longer running on this machine.");
    }
    return text();
}

}  // namespace varnu
