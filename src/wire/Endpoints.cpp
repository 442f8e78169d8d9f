/*
 * Builds the URLs of the control plane and of the app's downloads. Each base is read from the
 * environment once, checked, and kept for the life of the process unless a test overrides it. The
 * named endpoints pass their identifiers as separate segments to url, which refuses dangerous
 * ones, percent-encodes the rest and lets build append them to the base. A refused identifier
 * gives an empty, invalid QUrl, which callers must expect; the WebSocket endpoints pass it on
 * unchanged.
 */
#include "wire/Endpoints.h"

#include <QHostAddress>
#include <mutex>

#include "platform/Diagnostics.h"

namespace varnu {

namespace {

bool isUnreserved(uchar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Encodes the UTF-8 bytes one by one, so "é" becomes %C3%A9. A "%" is in none of the extra sets,
// so text that is already encoded is encoded again: "%20" becomes "%2520". Pass plain text only.
QByteArray percentEncode(const QString& text, const char* alsoAllowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        const uchar c = uchar(ch);
        // strchr also finds the terminating zero, so without the c != 0 test a NUL byte would be
        // let through unescaped.
        if (isUnreserved(c) || (c < 0x80 && c != 0 && std::strchr(alsoAllowed, ch))) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

constexpr char kPathExtras[] = "!$&'()*+,/:=@";
// The path set without "/": an identifier "a/b" travels as a%2Fb and stays one segment.
constexpr char kSegmentExtras[] = "!$&'()*+,:=@";
// Leaves out "&", "=", "+" and "#", so a value cannot end early, start another parameter or have
// its plus read as a space.
constexpr char kQueryExtras[] = "!$'()*,;:@/";

// `once` guards the filling of `base`; `overridden`, when set, wins over it.
struct BaseState {
    std::once_flag once;
    QUrl base;
    std::optional<QUrl> overridden;
};

BaseState& baseState() {
    static BaseState state;
    return state;
}

BaseState& downloadsState() {
    static BaseState state;
    return state;
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// The encoded base with exactly one trailing "/", without query or fragment.
QByteArray baseText(const QUrl& base) {
    QUrl b = base;
    // A null string removes the "?" or "#" as well, where an empty one would leave the bare mark.
    b.setQuery(QString());
    b.setFragment(QString());
    QByteArray text = b.toEncoded();
    if (!text.endsWith('/'))
        text += '/';
    return text;
}

// Joins text that is already encoded and parses it as such, so a %2F inside a segment is not
// turned into a separator. Only values are encoded here: query keys go in as they stand and must
// need no escaping.
QUrl build(const QByteArray& encodedPath, const Endpoints::Query& query) {
    QByteArray text = baseText(Endpoints::apiBase()) + encodedPath;
    if (!query.isEmpty()) {
        text += '?';
        bool first = true;
        for (auto it = query.begin(); it != query.end(); ++it) {
            if (!first)
                text += '&';
            first = false;
            text += it.key().toUtf8() + '=' + Endpoints::encodeQueryValue(it.value());
        }
    }
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QUrl webSocket(QUrl url) {
    // An invalid URL must stay invalid: giving it a scheme would hide that an identifier was
    // refused.
    if (!url.isValid())
        return url;
    // Only plain http, which checkedBase accepts for loopback alone, gives an unencrypted socket;
    // any other scheme becomes wss.
    url.setScheme(url.scheme() == QLatin1StringView("http") ? QStringLiteral("ws")
                                                            : QStringLiteral("wss"));
    return url;
}

}  // namespace

QByteArray Endpoints::encodePath(const QString& path) {
    return percentEncode(path, kPathExtras);
}

QByteArray Endpoints::encodeSegment(const QString& segment) {
    return percentEncode(segment, kSegmentExtras);
}

QByteArray Endpoints::encodeQueryValue(const QString& value) {
    return percentEncode(value, kQueryExtras);
}

namespace {

// A base URL named in the environment, or `fallback`: https, or http on this computer's
// loopback, with a host and without a user name or password.
QUrl checkedBase(const std::optional<QString>& value, const QUrl& fallback, const char* variable) {
    if (!value || value->isEmpty())
        return fallback;
    const QUrl candidate(*value, QUrl::StrictMode);
    const QString scheme = candidate.scheme().toLower();
    // A user name or password in the base would ride along on every request; a query or
    // fragment would be glued onto every path the client appends to the base.
    const bool ok = candidate.isValid() && !candidate.host().isEmpty() &&
                    candidate.userInfo(QUrl::FullyEncoded).isEmpty() && !candidate.hasQuery() &&
                    !candidate.hasFragment() &&
                    (scheme == QLatin1StringView("https") ||
                     (scheme == QLatin1StringView("http") && isLoopbackHost(candidate.host())));
    if (ok)
        return candidate;
    // The value is not echoed: it may hold credentials.
    Diagnostics::line(QStringLiteral("[varnu] "),
                      QString::fromLatin1(variable) +
                          QStringLiteral(" is ignored: it must be an https URL, or http on "
                                         "this computer's loopback, without a user name, "
                                         "password, query or fragment; using ") +
                          fallback.toString());
    return fallback;
}

}  // namespace

QUrl Endpoints::baseFromEnvironment(const std::optional<QString>& value) {
    return checkedBase(value, QUrl(QString::fromLatin1(kHostedBase)), "VARNU_API");
}

QUrl Endpoints::apiBase() {
    BaseState& state = baseState();
    // The environment is read at the first call only; changing the variable later has no effect.
    std::call_once(state.once, [&state] {
        std::optional<QString> value;
        if (qEnvironmentVariableIsSet("VARNU_API"))
            value = qEnvironmentVariable("VARNU_API");
        state.base = baseFromEnvironment(value);
    });
    return state.overridden.value_or(state.base);
}

void Endpoints::setApiBaseForTesting(const QUrl& base) {
    // Settles the environment's base first. The override is then used as given, without the checks
    // of checkedBase.
    apiBase();
    baseState().overridden = base;
}

QUrl Endpoints::downloadsFromEnvironment(const std::optional<QString>& value) {
    QUrl base = checkedBase(value, QUrl(QString::fromLatin1(kHostedDownloads)), "VARNU_DOWNLOADS");
    // The files sit inside the base, never beside it, and take nothing else of it along.
    base.setQuery(QString());
    base.setFragment(QString());
    // resolved() replaces whatever follows the last "/". With a base path "/files" the name
    // linux-latest.txt would give "/linux-latest.txt"; with "/files/" it gives
    // "/files/linux-latest.txt".
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    return base;
}

QUrl Endpoints::downloadsBase() {
    BaseState& state = downloadsState();
    std::call_once(state.once, [&state] {
        std::optional<QString> value;
        if (qEnvironmentVariableIsSet("VARNU_DOWNLOADS"))
            value = qEnvironmentVariable("VARNU_DOWNLOADS");
        state.base = downloadsFromEnvironment(value);
    });
    return state.overridden.value_or(state.base);
}

void Endpoints::setDownloadsBaseForTesting(const QUrl& base) {
    // The override skips the slash added in downloadsFromEnvironment, so a base with a path must
    // end in "/" itself.
    downloadsBase();
    downloadsState().overridden = base;
}

QUrl Endpoints::latestBuild() {
    return downloadsBase().resolved(QUrl(QStringLiteral("linux-latest.txt")));
}

QUrl Endpoints::appDownload() {
    return downloadsBase().resolved(QUrl(QStringLiteral("Varnu-x86_64.AppImage")));
}

// For fixed paths written as text. A "/" inside an identifier would split it here, so identifiers
// belong in the segment list overload. A "?" is encoded as %3F, so parameters must come through
// `query`.
QUrl Endpoints::url(const QString& path, const Query& query) {
    // A dot segment can only come from an identifier pasted into the text: refuse it too.
    for (QStringView segment : QStringView(path).split(QLatin1Char('/')))
        if (segment == u"." || segment == u"..")
            return QUrl();
    return build(encodePath(path), query);
}

QUrl Endpoints::url(const QStringList& segments, const Query& query) {
    QByteArray path;
    for (const QString& segment : segments) {
        // Encoding does not touch dots, so "." and ".." would survive and could be resolved to
        // another path. An empty segment would change the shape of the path, as in
        // "workspaces//attach". Only whole segments are refused: "a..b" passes.
        if (segment.isEmpty() || segment == QLatin1StringView(".") ||
            segment == QLatin1StringView(".."))
            return QUrl();
        if (!path.isEmpty())
            path += '/';
        path += encodeSegment(segment);
    }
    return build(path, query);
}

QUrl Endpoints::health() {
    return url(QStringLiteral("health"));
}

QUrl Endpoints::attach(const QString& workspaceId, AttachKind kind) {
    Query query;
    // The other kind is expressed by sending no parameter at all.
    if (kind == AttachKind::shell)
        query.insert(QStringLiteral("kind"), QStringLiteral("shell"));
    return webSocket(url(QStringList{"workspaces", workspaceId, "attach"}, query));
}

QUrl Endpoints::transcriptWatch(const QString& workspaceId) {
    return webSocket(url(QStringList{"workspaces", workspaceId, "transcript"}));
}

namespace {
// S256 promises that the challenge is the base64url SHA-256 of the verifier. It is sent as given,
// so the caller must have hashed it and must keep the verifier for the exchange.
Endpoints::Query pkceQuery(const QString& codeChallenge) {
    return {{QStringLiteral("client"), QStringLiteral("mobile")},
            {QStringLiteral("code_challenge"), codeChallenge},
            {QStringLiteral("code_challenge_method"), QStringLiteral("S256")}};
}
}  // namespace

QUrl Endpoints::ssoStart(const QString& provider, const QString& codeChallenge) {
    return url(QStringList{"auth", "sso", provider, "start"}, pkceQuery(codeChallenge));
}

QUrl Endpoints::ssoLinkStart(const QString& provider, const QString& codeChallenge) {
    return url(QStringList{"auth", "sso", provider, "link"}, pkceQuery(codeChallenge));
}

QUrl Endpoints::hostFS(const QString& hostId, const QString& path) {
    // The remote path is a query value, not segments, so its slashes and dots are kept: "/srv/a&b"
    // travels as path=/srv/a%26b.
    return url(QStringList{"agent", "hosts", hostId, "fs"}, {{QStringLiteral("path"), path}});
}

QUrl Endpoints::hostBrowse(const QString& hostId, const std::optional<QString>& path) {
    Query query;
    // A missing and an empty path ask for the same thing: no parameter is sent, unlike hostFS,
    // which sends an empty one.
    if (path && !path->isEmpty())
        query.insert(QStringLiteral("path"), *path);
    return url(QStringList{"agent", "hosts", hostId, "fs", "browse"}, query);
}

QUrl Endpoints::agentHostCLIs(const QString& hostId, bool refresh) {
    Query query;
    // False leaves the parameter out rather than sending a zero.
    if (refresh)
        query.insert(QStringLiteral("refresh"), QStringLiteral("1"));
    return url(QStringList{"agent", "hosts", hostId, "clis"}, query);
}

QUrl Endpoints::closeHostOrphan(const QString& hostId, const QString& workspaceId) {
    return url(QStringList{"agent", "hosts", hostId, "orphans", workspaceId, "close"});
}

QUrl Endpoints::upload(const QString& workspaceId, const QString& name) {
    // The name is one segment, encoded once ("a b.txt" travels as a%20b.txt).
    return url(QStringList{"workspaces", workspaceId, "uploads", name});
}

}  // namespace varnu
