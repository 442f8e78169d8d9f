/*
 * Maps the ways an attach socket can report its end onto one application close code, and that code
 * onto what the owner does next. classify() first has resolveCode() choose among the kept error
 * frame, the close reason and the numeric code, then tests the result case by case. Everything is
 * a pure function of its arguments and constant tables.
 */
#include "attach/CloseCodes.h"

#include <array>
#include <utility>

namespace varnu {

namespace {

// Server error codes and the close code each one means; several share 4500.
constexpr std::array<std::pair<const char*, int>, 12> kServerCodes = {{
    {"bad_request", 4400},
    {"unauthenticated", 4401},
    {"forbidden", 4403},
    {"not_found", 4404},
    {"no_agent_user", 4412},
    {"account_suspended", 4423},
    {"rate_limited", 4429},
    {"attach_failed", 4500},
    {"session_gone", 4500},
    {"capture_failed", 4500},
    {"pipe_start_failed", 4500},
    {"agent_not_connected", 4503},
}};

// The match is exact and case-sensitive; an unknown name gives none, so the caller can try its
// next source.
std::optional<int> serverCode(const QString& code) {
    for (const auto& [name, close] : kServerCodes)
        if (code == QLatin1String(name))
            return close;
    return std::nullopt;
}

}  // namespace

QString CloseCodes::label(int code) {
    switch (code) {
        case 4401:
            return QStringLiteral("unauthenticated");
        case 4403:
            return QStringLiteral("forbidden");
        case 4404:
            return QStringLiteral("workspace not found");
        case 4412:
            return QStringLiteral(
                "not registered on this agent — ask an admin to map you to a UNIX user");
        case 4423:
            return QStringLiteral("account suspended");
        case 4429:
            return QStringLiteral("rate limited");
        case 4500:
            return QStringLiteral("attach failed — agent lost the PTY");
        case 4503:
            return QStringLiteral("agent offline");
        default:
            return QStringLiteral("disconnected");
    }
}

const QSet<int>& CloseCodes::stuckCodes() {
    static const QSet<int> codes{4412, 4500};
    return codes;
}

std::optional<int> CloseCodes::resolveCode(int numeric, const std::optional<QString>& reason,
                                           const std::optional<QString>& lastErrorCode) {
    // An error code missing from the table does not end the search; the reason and the number are
    // still tried.
    if (lastErrorCode)
        if (auto code = serverCode(*lastErrorCode))
            return code;
    // Protocol codes such as 1006 are outside 4000 to 4999 and give no application code.
    const std::optional<int> fallback =
        numeric >= 4000 && numeric <= 4999 ? std::optional<int>(numeric) : std::nullopt;
    if (reason) {
        const QString trimmed = reason->trimmed();
        if (trimmed.isEmpty())
            return fallback;
        // A known reason wins over the number: numeric 4500 with reason "unauthenticated" resolves
        // to 4401.
        if (auto code = serverCode(trimmed))
            return code;
    }
    return fallback;
}

CloseClass CloseCodes::classify(int numeric, const std::optional<QString>& reason,
                                const std::optional<QString>& lastErrorCode) {
    const std::optional<int> code = resolveCode(numeric, reason, lastErrorCode);
    if (!code) {
        // Restart is considered only when no application code was found: 1012 with reason
        // "session_gone" resolves to 4500 and is classed as Stuck.
        if (numeric == 1012 ||
            (reason && reason->trimmed() == QLatin1String("control-plane restarting")))
            return {CloseClass::Restart{}};
        return {CloseClass::Retry{}};
    }
    if (*code == 4401)
        return {CloseClass::Reauthenticate{}};
    if (*code == 4503 || *code == 4429)
        return {CloseClass::Retry{}};
    // This has to come before the range test below, which would otherwise class 4412 and 4500 as
    // Terminal.
    if (stuckCodes().contains(*code))
        return {CloseClass::Stuck{label(*code), *code}};
    if (*code >= 4000 && *code <= 4999)
        return {CloseClass::Terminal{label(*code)}};
    return {CloseClass::Retry{}};
}

}  // namespace varnu
