#pragma once

// The development control plane's people, organisations, sessions, hosts and workspaces.
// One instance per server (`demo(server)`), seeded with the demo organisation; every
// area's routes read and change it through this small API and answer with the client's
// own record types.
//
//   const auto user = authenticatedUser(server, req);   // the bearer's user, or
//   if (!user) return unauthenticated();                 // 401 "unauthenticated"
//   return jsonOf(WorkspaceListResponse{demo(server).workspacesFor(*user)});

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "devserver/DevServer.h"
#include "wire/JsonReader.h"
#include "wire/Wire.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireAuth.h"
#include "wire/WireBetaInvites.h"
#include "wire/WireMe.h"
#include "wire/WireOrphans.h"
#include "wire/WireStatus.h"
#include "wire/WireTeam.h"
#include "wire/WireWorkspaces.h"

namespace varnu::dev {

struct DemoUser {
    QString id;
    QString email;
    QString password;
    std::optional<QString> displayName;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> companyName;
    std::optional<QString> jobRole;
    std::optional<QString> terminalTheme;
    bool profileComplete = true;
    bool emailVerified = true;
    bool locked = false;
    bool isPlatformAdmin = false;
    std::optional<QString> currentAccountId;
    std::optional<QString> cursorApiKey;
};

struct DemoAccount {
    QString id;
    QString name;
    QString status = QStringLiteral("active");
    std::optional<QDateTime> suspendedAt;
    std::optional<QString> suspendedReason;
    std::optional<QString> subscriptionStatus;
    QDateTime createdAt;
};

struct DemoMembership {
    QString accountId;
    QString userId;
    QString role;  // "owner", "admin", "member"
};

// One signed-in session: an access token and the refresh token that renews it.
struct DemoSession {
    QString userId;
    QString accessToken;
    QDateTime accessExpiresAt;
    QString refreshToken;
    QDateTime refreshExpiresAt;
    std::optional<QString> deviceFingerprint;
};

class DemoState {
public:
    DemoState();  // seeds the demo organisation

    static constexpr const char kDemoEmail[] = "demo@varnu.dev";
    static constexpr const char kDemoPassword[] = "varnu-demo-password";
    static constexpr const char kDemoUserId[] = "u_demo";
    static constexpr const char kDemoAccountId[] = "acc_demo";
    static constexpr const char kDemoHostId[] = "h_demo";
    static constexpr const char kDemoWorkspaceId[] = "w_demo";
    // Shaped like a real invitation link's code, so the pasted link is taken in the app.
    static constexpr const char kDemoInvitationToken[] = "inv_demo_7Qm2xK9pL4vR8sT1";

    // People and organisations.
    std::vector<DemoUser> users;
    std::vector<DemoAccount> accounts;
    std::vector<DemoMembership> memberships;
    DemoUser* user(const QString& id);
    DemoUser* userByEmail(const QString& email);
    DemoAccount* account(const QString& id);
    std::optional<QString> roleOf(const QString& userId, const QString& accountId) const;
    // The organisation as `userId` sees it (with their role).
    AccountSummary summary(const DemoAccount& account, const QString& userId) const;
    MeResponse me(const QString& userId);
    std::vector<Broadcast> broadcasts;
    std::map<QString, bool> featureFlags;

    // Hosts and workspaces, each of one organisation.
    std::vector<AgentHost> hosts;
    std::map<QString, QString> hostAccount;  // host id -> account id
    std::vector<Workspace> workspaces;       // a workspace's organisation is its host's
    std::map<QString, std::vector<OrphanSession>> orphans;  // host id -> orphan sessions
    std::vector<AgentHost> hostsFor(const QString& userId);
    std::vector<Workspace> workspacesFor(const QString& userId);
    AgentHost* host(const QString& id);
    Workspace* workspace(const QString& id);
    // Whether the user's current organisation holds the host.
    bool canSeeHost(const QString& userId, const QString& hostId);

    // Sessions. Lifetimes are seconds; tests shorten them or expire tokens outright.
    qint64 accessLifetimeSeconds = 900;
    qint64 refreshLifetimeSeconds = 30 * 24 * 3600;
    std::vector<DemoSession> sessions;
    LoginResponse signIn(const QString& userId);
    // Rotates both tokens of the session holding `refreshToken`; nullopt when the token
    // is unknown or expired.
    std::optional<RefreshResponse> refresh(const QString& refreshToken);
    void endSession(const QString& refreshToken);
    // The user of a valid (known, unexpired) access token.
    std::optional<QString> userForAccessToken(const QString& accessToken) const;
    DemoSession* sessionForAccessToken(const QString& accessToken);
    void expireAccessTokens();   // every access token expires now
    void expireRefreshTokens();  // every refresh token expires now

    // Guest flows.
    std::map<QString, QString> passwordResetTokens;          // token -> e-mail
    std::map<QString, InvitationPreview> invitations;        // token -> preview
    std::map<QString, BetaInviteCheckResponse> betaInvites;  // code -> check answer
    PublicStatusResponse publicStatus;
    std::vector<QString> sentEmails;  // "verification:<email>", "reset:<email>",
                                      // "host-invitation:<email>"

    // Single sign-on: callback codes and sign-ins waiting for an invite code. A stored
    // challenge is the PKCE S256 challenge the verifier must match.
    struct SsoGrant {
        QString userId;
        QString codeChallenge;
    };
    struct SsoPending {
        QString email;
        QString codeChallenge;
        bool verified = true;
    };
    std::map<QString, SsoGrant> ssoCodes;
    std::map<QString, SsoPending> ssoPending;
    std::vector<SsoProvider> ssoProviders;
    static bool verifierMatches(const QString& verifier, const QString& challenge);

    static QDateTime now() { return QDateTime::currentDateTimeUtc(); }
    static QString newToken(const char* prefix);
};

DemoState& demo(DevServer& server);
// The user id behind the request's bearer token, when it is valid.
std::optional<QString> authenticatedUser(DevServer& server, const Request& req);
// 401 {"error":"unauthenticated"}: the client refreshes and retries once.
Response unauthenticated();
// A record answered with the client's own encoder.
template <typename T>
Response jsonOf(const T& record, int status = 200) {
    return Response::json(JsonCodec<T>::encode(record), status);
}
// The request body decoded as T with the client's strict decoder; nullopt when it does
// not decode (answer 400 "invalid_body").
template <typename T>
std::optional<T> bodyAs(const Request& req) {
    try {
        return Wire::decodeStrict<T>(req.body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
Response invalidBody();

}  // namespace varnu::dev
