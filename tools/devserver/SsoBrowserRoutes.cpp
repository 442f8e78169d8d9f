// The browser half of single sign-on on the development control plane: the start and link
// pages a provider would show (they send the browser back to the app's scheme, the way a
// real provider's redirect ends), and the list of providers linked to an account.
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>

#include "devserver/DemoState.h"
#include "devserver/DomainSupport.h"
#include "devserver/Routes.h"
#include "devserver/SsoBrowserArea.h"

namespace varnu::dev {

namespace {

const QString kSignInCallback = QStringLiteral("varnu://sso/callback");
const QString kLinkCallback = QStringLiteral("varnu://sso/link");

bool knownProvider(DemoState& state, const QString& id) {
    for (const SsoProvider& p : state.ssoProviders)
        if (p.id == id)
            return true;
    return false;
}

// What is wrong with the start URL's proof key, as the error code the callback carries.
std::optional<QString> pkceRefusal(const Request& req) {
    // The checks run from missing to method to shape, and the first failure decides the code. The
    // choose route depends on this order, because its links carry no method.
    const QString challenge = req.query.queryItemValue(QStringLiteral("code_challenge"));
    const QString method = req.query.queryItemValue(QStringLiteral("code_challenge_method"));
    if (challenge.isEmpty())
        return QStringLiteral("pkce_required");
    if (method != u"S256")
        return QStringLiteral("pkce_method_unsupported");
    // A SHA-256 digest is 32 bytes, or 256 bits; at 6 bits per character, unpadded base64url needs
    // 43 characters.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    if (!shape.match(challenge).hasMatch())
        return QStringLiteral("pkce_malformed");
    return std::nullopt;
}

// Values are percent-encoded before they enter the query, so an ampersand cannot split a parameter
// and a plus sign in an email travels as %2B instead of being read as a space. Keys are added as
// they are and must be plain names.
QString callback(const QString& base, const QList<std::pair<QString, QString>>& items) {
    QUrlQuery query;
    for (const auto& [k, v] : items)
        query.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    return base + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

QByteArray htmlEscaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// A loopback page that sends the browser on to the app: a redirect, and the same address as
// a link for browsers that ask first.
Response redirectTo(const QString& target) {
    Response r;
    r.status = 302;
    r.contentType = "text/html; charset=utf-8";
    // The header carries the address unchanged, while the copy in the body is escaped because it
    // sits inside an HTML attribute and may contain ampersands.
    r.headers.append({"Location", target.toUtf8()});
    r.body =
        "<!doctype html><title>Back to Varnu</title><p>Opening Varnu&hellip; "
        "<a href=\"" +
        htmlEscaped(target) + "\">Open Varnu</a></p>";
    return r;
}

// Where the provider sends the browser once it vouched for `email` (or refused).
QString signInCallback(DemoState& state, const SsoBrowserArea::Answer& answer,
                       const QString& challenge) {
    // A refusal wins over everything else, so the email may be empty when an error is set. After
    // that the email decides: a locked account gets an error, a known one a code, and an unknown
    // one an invite request.
    if (!answer.error.isEmpty())
        return callback(kSignInCallback, {{QStringLiteral("error"), answer.error}});
    DemoUser* user = state.userByEmail(answer.email);
    if (user && user->locked)
        return callback(kSignInCallback,
                        {{QStringLiteral("error"), QStringLiteral("account_locked")},
                         {QStringLiteral("email"), user->email}});
    if (user) {
        const QString code = DemoState::newToken("ssoc_");
        // The challenge is stored next to the user id under the new code, which keeps the proof
        // key from the start URL tied to this sign-in.
        state.ssoCodes[code] = DemoState::SsoGrant{user->id, challenge};
        return callback(kSignInCallback, {{QStringLiteral("code"), code}});
    }
    // No account is created here. The email and challenge wait in `ssoPending` under a token,
    // which the app receives as `request`.
    const QString request = DemoState::newToken("ssor_");
    state.ssoPending[request] = DemoState::SsoPending{answer.email, challenge, true};
    return callback(kSignInCallback, {{QStringLiteral("status"), QStringLiteral("invite_required")},
                                      {QStringLiteral("request"), request},
                                      {QStringLiteral("email"), answer.email}});
}

// The stand-in provider's own page: who to be.
Response choicePage(const Request& req, const QString& provider) {
    // The page keeps nothing on the server: each link repeats the challenge, so the choose route
    // can finish the sign-in from its URL alone.
    const QString challenge = req.query.queryItemValue(QStringLiteral("code_challenge"));
    // `key` is "as" for an identity or "error" for a refusal, and the choose route reads those
    // same two names. The value is encoded for the query first, then the whole address is escaped
    // for HTML.
    auto choice = [&](const QString& label, const QString& key, const QString& value) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("code_challenge"), challenge);
        q.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        const QString href = QStringLiteral("/auth/sso/") + provider + QStringLiteral("/choose?") +
                             q.toString(QUrl::FullyEncoded);
        return "<li><a href=\"" + htmlEscaped(href) + "\">" + htmlEscaped(label) + "</a></li>";
    };
    Response r = Response::text("");
    r.contentType = "text/html; charset=utf-8";
    r.body =
        "<!doctype html><title>Sign in</title><h1>Development sign-in: " + htmlEscaped(provider) +
        "</h1><ul>" +
        choice(QStringLiteral("Continue as demo@varnu.dev"), QStringLiteral("as"),
               QStringLiteral("demo@varnu.dev")) +
        choice(QStringLiteral("Continue as a new person (newcomer@varnu.dev)"),
               QStringLiteral("as"), QStringLiteral("newcomer@varnu.dev")) +
        choice(QStringLiteral("Refuse"), QStringLiteral("error"), QStringLiteral("access_denied")) +
        "</ul>";
    return r;
}

QJsonArray linksJson(const std::vector<SsoBrowserArea::Link>& links) {
    QJsonArray out;
    for (const auto& l : links)
        out.append(QJsonObject{{"provider", l.provider},
                               {"linkedAt", l.linkedAt.toString(Qt::ISODateWithMs)}});
    return out;
}

}  // namespace

// The three browser routes report problems by redirecting to the app with a code in the query,
// because the app is what waits for the outcome. The two "me" routes serve a signed-in user and
// answer in JSON. Both halves share the links in `SsoBrowserArea`, so a link made in the browser
// appears in the next list request.
void registerSsoBrowserRoutes(DevServer& server) {
    server.route("GET", "auth/sso/{provider}/start", [&server](const Request& req) {
        DemoState& state = demo(server);
        const QString provider = req.param("provider");
        if (!knownProvider(state, provider))
            return redirectTo(callback(kSignInCallback, {{QStringLiteral("error"),
                                                          QStringLiteral("sso_not_configured")}}));
        if (auto refused = pkceRefusal(req))
            return redirectTo(callback(kSignInCallback, {{QStringLiteral("error"), *refused}}));
        SsoBrowserArea& area = server.area<SsoBrowserArea>();
        if (!area.nextAnswer)
            return choicePage(req, provider);
        // Taking the answer also clears it, so a scripted answer serves one start and the next
        // shows the choice page. It happens after the provider and proof key checks, so a refused
        // start leaves the answer waiting.
        const auto answer = *std::exchange(area.nextAnswer, std::nullopt);
        return redirectTo(signInCallback(
            state, answer, req.query.queryItemValue(QStringLiteral("code_challenge"))));
    });

    server.route("GET", "auth/sso/{provider}/choose", [&server](const Request& req) {
        // The choice links leave out the challenge method, so that one refusal is let through
        // here. A missing challenge still ends in an error.
        if (auto refused = pkceRefusal(req); refused && *refused != u"pkce_method_unsupported")
            return redirectTo(callback(kSignInCallback, {{QStringLiteral("error"), *refused}}));
        // A parameter that is absent reads as an empty string. Choosing "Refuse" gives an empty
        // email and the error "access_denied", which `signInCallback` passes back; an identity
        // link gives an empty error and goes on to the account lookup.
        const SsoBrowserArea::Answer answer{
            req.query.queryItemValue(QStringLiteral("as"), QUrl::FullyDecoded),
            req.query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded)};
        return redirectTo(signInCallback(
            demo(server), answer, req.query.queryItemValue(QStringLiteral("code_challenge"))));
    });

    server.route("GET", "auth/sso/{provider}/link", [&server](const Request& req) {
        DemoState& state = demo(server);
        const QString provider = req.param("provider");
        // Success and failure share one form: the status is "link" either way, and `result` tells
        // them apart, with "ok" for success.
        auto result = [](const QString& code) {
            return redirectTo(
                callback(kLinkCallback, {{QStringLiteral("status"), QStringLiteral("link")},
                                         {QStringLiteral("result"), code}}));
        };
        if (!knownProvider(state, provider))
            return result(QStringLiteral("sso_not_configured"));
        if (auto refused = pkceRefusal(req))
            return result(*refused);
        SsoBrowserArea& area = server.area<SsoBrowserArea>();
        // The account comes from the browser's own sign-in state, not from the request, and it
        // must still exist. Otherwise nothing is linked.
        if (!area.browserUserId || !state.user(*area.browserUserId))
            return result(QStringLiteral("session_expired"));
        // Indexing the map creates an empty list for an account without links, so the first link
        // needs no special case.
        auto& links = area.links[*area.browserUserId];
        // Only this account's links are searched, so linking the same provider twice is refused
        // and the first `linkedAt` stays.
        for (const auto& l : links)
            if (l.provider == provider)
                return result(QStringLiteral("provider_in_use"));
        links.push_back({provider, DemoState::now()});
        return result(QStringLiteral("ok"));
    });

    server.route(
        "GET", "me/sso-links", signedInUser(server, [&server](const Request&, DemoUser& me) {
            // An account that never linked anything gets an empty list here, so the answer holds
            // an empty array rather than an error.
            const auto& links = server.area<SsoBrowserArea>().links[me.id];
            return Response::json(
                QJsonObject{{"links", linksJson(links)}, {"hasPassword", !me.password.isEmpty()}});
        }));

    server.route("DELETE", "me/sso-links/{provider}",
                 signedInUser(server, [&server](const Request& req, DemoUser& me) {
                     auto& links = server.area<SsoBrowserArea>().links[me.id];
                     const QString provider = req.param("provider");
                     auto it = std::find_if(links.begin(), links.end(),
                                            [&](const auto& l) { return l.provider == provider; });
                     // Comes before the last-method check, so a provider that is not linked gives
                     // 404 even when the account has just one link and no password.
                     if (it == links.end())
                         return Response::error(404, "not_found", "No such linked provider.");
                     // Without a password the final link has to stay, or nobody could sign in to
                     // the account. With two links, or one link and a password, the removal goes
                     // ahead.
                     if (me.password.isEmpty() && links.size() == 1)
                         return Response::error(409, "last_login_method",
                                                "That is the only way into this account.");
                     // `links` refers to the stored list, so the answer below already shows what
                     // remains.
                     links.erase(it);
                     return Response::json(QJsonObject{{"removed", true},
                                                       {"links", linksJson(links)},
                                                       {"hasPassword", !me.password.isEmpty()}});
                 }));
}

}  // namespace varnu::dev
