#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace varnu {

// The one place that forms control-plane URLs. Every HTTP call builds its URL here.
//
//   Endpoints::url("me")                                   fixed paths written in code
//   Endpoints::url({"agent", "hosts", hostId, "users"})    any path holding an identifier
//   Endpoints::url("news", {{"limit", "20"}})              query values encoded, keys sorted
//
// In the list form every element is exactly one path segment: "/", "%", "?", "#" and the
// like are percent-encoded, so an identifier from outside can never change the path. An
// element that is "", "." or ".." is refused: the builder answers an empty (invalid) QUrl
// and every send of the client fails it with APIError 0 "invalid_request" before anything
// is sent. The text form refuses "." and ".." segments the same way.
class Endpoints {
public:
    using Query = QMap<QString, QString>;  // sorted by key
    enum class AttachKind { agent, shell };

    // VARNU_API when it is https, or http on a loopback host, and carries no user name,
    // password, query or fragment; else the hosted base (with a line on standard error when
    // VARNU_API was set to something else). Read once.
    static QUrl apiBase();
    static constexpr const char kHostedBase[] = "https://api.varnu.dev";

    static QUrl url(const QString& path, const Query& query = {});
    static QUrl url(const QStringList& segments, const Query& query = {});

    static QUrl health();
    static QUrl attach(const QString& workspaceId, AttachKind kind);
    static QUrl transcriptWatch(const QString& workspaceId);
    static QUrl ssoStart(const QString& provider, const QString& codeChallenge);
    static QUrl ssoLinkStart(const QString& provider, const QString& codeChallenge);
    static QUrl hostFS(const QString& hostId, const QString& path);
    static QUrl hostBrowse(const QString& hostId, const std::optional<QString>& path);
    static QUrl agentHostCLIs(const QString& hostId, bool refresh);
    static QUrl closeHostOrphan(const QString& hostId, const QString& workspaceId);
    static QUrl upload(const QString& workspaceId, const QString& name);

    // The base that a value of VARNU_API gives (nullopt value: unset). Pure apart from the
    // standard-error line; apiBase() calls it once.
    static QUrl baseFromEnvironment(const std::optional<QString>& value);

    // Where the app's builds are published: VARNU_DOWNLOADS under the same rules as
    // VARNU_API, else the hosted download host. Read once.
    static QUrl downloadsBase();
    static constexpr const char kHostedDownloads[] = "https://downloads.varnu.dev/";
    static QUrl downloadsFromEnvironment(const std::optional<QString>& value);
    // The newest build's number, as plain text; and the newest build itself.
    static QUrl latestBuild();
    static QUrl appDownload();
    static void setDownloadsBaseForTesting(const QUrl& base);
    // Tests and tools point the process at a devserver; replaces the base for later calls.
    static void setApiBaseForTesting(const QUrl& base);

    // Percent-encoding used by the builders, exposed for tests and for the devserver.
    static QByteArray encodePath(const QString& path);        // keeps "/"
    static QByteArray encodeSegment(const QString& segment);  // encodes "/" too
    static QByteArray encodeQueryValue(const QString& value);
};

}  // namespace varnu
