/*
 * Turns the URL a browser trip came back with into a sign-in attempt or a link result code. Both
 * readers look up query items by name and test them in a fixed order, so an earlier match hides
 * the later ones. A URL that yields nothing usable ends as "unreadable_callback".
 */
#include "features/auth/SsoCallback.h"

#include <QUrl>
#include <QUrlQuery>

namespace varnu {

namespace {

class QueryReader {
public:
    explicit QueryReader(const QString& url) {
        // Strict parsing rejects a malformed URL instead of repairing it. The item list then stays
        // empty and each lookup gives nullopt.
        const QUrl parsed(url, QUrl::StrictMode);
        if (parsed.isValid() && parsed.hasQuery())
            m_items = QUrlQuery(parsed).queryItems(QUrl::FullyDecoded);
    }
    std::optional<QString> operator()(QStringView key) const {
        for (const auto& [name, value] : m_items) {
            if (name != key)
                continue;
            const QString trimmed = value.trimmed();
            // The first match decides even when blank: "code=&code=abc" reads as no code.
            if (trimmed.isEmpty())
                return std::nullopt;
            return trimmed;
        }
        return std::nullopt;
    }

private:
    QList<QPair<QString, QString>> m_items;
};

}  // namespace

SsoAttempt SsoAttempt::withCode(QString code, QString verifier) {
    return {.kind = Kind::code, .code = std::move(code), .verifier = std::move(verifier)};
}

SsoAttempt SsoAttempt::stopped(SsoStop stop) {
    return {.kind = Kind::stop, .stop = std::move(stop)};
}

SsoAttempt SsoAttempt::invite(SsoInviteHandoff handoff) {
    return {.kind = Kind::needsInvite, .handoff = std::move(handoff)};
}

SsoAttempt SsoCallback::readSignIn(const QString& url, const QString& verifier) {
    const QueryReader read(url);
    // A code wins over any status or error in the same query.
    if (const auto code = read(u"code"))
        return SsoAttempt::withCode(*code, verifier);
    const bool inviteRequired = read(u"status") == QStringLiteral("invite_required");
    if (inviteRequired) {
        // The handoff needs the request value to go on; without it the trip ends as a stop that
        // still carries the email and reason.
        if (const auto request = read(u"request"))
            return SsoAttempt::invite({*request, verifier, read(u"email"), read(u"reason")});
        return SsoAttempt::stopped(
            {QStringLiteral("invite_required"), read(u"email"), read(u"reason")});
    }
    if (const auto error = read(u"error"))
        return SsoAttempt::stopped({*error, read(u"email"), read(u"reason")});
    return SsoAttempt::stopped({QStringLiteral("unreadable_callback"), {}, {}});
}

QString SsoCallback::readLink(const QString& url) {
    const QueryReader read(url);
    // A link status without a result falls through to the error item.
    if (read(u"status") == QStringLiteral("link"))
        if (const auto result = read(u"result"))
            return *result;
    if (const auto error = read(u"error"))
        return *error;
    return QStringLiteral("unreadable_callback");
}

}  // namespace varnu
