/*
 * Keeps the development control plane's data in memory, filled with a fixed set of demo records
 * when it is constructed. Routes reach it through demo(), find records by linear search and change
 * them through the pointers they get back, which must not be kept once a list grows or shrinks.
 * Sessions tie an access token and a refresh token to a user id; a request is authenticated by
 * finding its bearer token among them. What a user sees follows from one chain: current account,
 * membership, the host's account, and then the workspaces on that host.
 */
#include "devserver/DemoState.h"

#include <QCryptographicHash>
#include <QUuid>

#include "devserver/Sandbox.h"
#include "devserver/StatusSeed.h"

namespace varnu::dev {

namespace {

// A negative argument gives a time to come: ago(-3 * 86400) is three days from now, as the
// maintenance notice uses it.
QDateTime ago(qint64 seconds) {
    return DemoState::now().addSecs(-seconds);
}

}  // namespace

// Id128 writes the UUID as 32 hex digits without braces or dashes, so "at_" gives a token of 35
// characters. The prefix only tells the kinds apart for a reader; lookups compare the whole text.
QString DemoState::newToken(const char* prefix) {
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

// The S256 check of PKCE: the challenge must equal the SHA-256 of the verifier in URL-safe Base64.
// The trailing "=" is left out because challenges are sent without it; the 32-byte digest gives 43
// characters, and with padding the comparison would never match.
bool DemoState::verifierMatches(const QString& verifier, const QString& challenge) {
    const QByteArray digest =
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray encoded =
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(encoded) == challenge;
}

// The records refer to each other by id, so an id changed in one place has to change in the
// memberships, the host map, the workspaces and the orphans too. The four users cover the outcomes
// of a password sign-in: two get in, one is refused as unverified and one as locked.
DemoState::DemoState() {
    DemoUser demoUser;
    demoUser.id = kDemoUserId;
    demoUser.email = kDemoEmail;
    demoUser.password = kDemoPassword;
    demoUser.displayName = QStringLiteral("Demo User");
    demoUser.firstName = QStringLiteral("Demo");
    demoUser.lastName = QStringLiteral("User");
    demoUser.companyName = QStringLiteral("Varnu");
    // This has to be an account the user is a member of, or the host and workspace lists come out
    // empty.
    demoUser.currentAccountId = QString(kDemoAccountId);
    users.push_back(demoUser);

    DemoUser ada;
    ada.id = QStringLiteral("u_ada");
    ada.email = QStringLiteral("ada@varnu.dev");
    ada.password = kDemoPassword;
    ada.displayName = QStringLiteral("Ada Admin");
    ada.currentAccountId = QString(kDemoAccountId);
    users.push_back(ada);

    DemoUser fresh;  // signed up, e-mail not verified yet
    fresh.id = QStringLiteral("u_new");
    fresh.email = QStringLiteral("new@varnu.dev");
    fresh.password = kDemoPassword;
    fresh.emailVerified = false;
    fresh.profileComplete = false;
    users.push_back(fresh);

    DemoUser locked;
    locked.id = QStringLiteral("u_locked");
    locked.email = QStringLiteral("locked@varnu.dev");
    locked.password = kDemoPassword;
    locked.locked = true;
    users.push_back(locked);

    accounts.push_back({kDemoAccountId, QStringLiteral("Demo Organisation"),
                        QStringLiteral("active"), std::nullopt, std::nullopt,
                        QStringLiteral("active"), ago(90 * 86400)});
    accounts.push_back({QStringLiteral("acc_side"), QStringLiteral("Side Project"),
                        QStringLiteral("active"), std::nullopt, std::nullopt, std::nullopt,
                        ago(10 * 86400)});
    // The demo user owns an organisation with a second member, which makes deleting that account
    // answer 409. The membership in the side project gives the account switch somewhere to go.
    memberships = {{kDemoAccountId, kDemoUserId, QStringLiteral("owner")},
                   {QStringLiteral("acc_side"), kDemoUserId, QStringLiteral("member")},
                   {kDemoAccountId, QStringLiteral("u_ada"), QStringLiteral("admin")}};

    broadcasts.push_back(
        {QStringLiteral("b_welcome"), QStringLiteral("announcement"), QStringLiteral("info"),
         QStringLiteral("Welcome to the development control plane."), std::nullopt});
    broadcasts.push_back({QStringLiteral("b_maintenance"), QStringLiteral("maintenance"),
                          QStringLiteral("warning"),
                          QStringLiteral("Relay maintenance on **Saturday**: sessions may "
                                         "reconnect once. Details on "
                                         "[the status page](https://status.varnu.dev)."),
                          ago(-3 * 86400)});
    featureFlags = {{QStringLiteral("sharing"), true}};

    AgentHost devbox;
    devbox.id = kDemoHostId;
    devbox.hostname = QStringLiteral("devbox");
    devbox.nickname = QStringLiteral("Dev box");
    devbox.status = QStringLiteral("online");
    devbox.lastSeenAt = ago(5);
    devbox.capabilities = HostCapabilities{QStringLiteral("linux"), QStringLiteral("x86_64"),
                                           QStringLiteral("1.20.0"), true};
    devbox.createdAt = ago(60 * 86400);
    devbox.agentBuild = 120;
    devbox.updateAvailable = false;
    devbox.unsupported = false;
    devbox.minSupportedBuild = 100;
    devbox.isOwner = true;
    devbox.ownerName = QStringLiteral("Demo User");
    devbox.youAre = YouAre{QStringLiteral("demo"), 1000, QStringLiteral("active")};
    hosts.push_back(devbox);

    // The offline counterpart to the dev box: closing an orphan on it takes the path that only
    // promises the session will stop later.
    AgentHost laptop;
    laptop.id = QStringLiteral("h_laptop");
    laptop.hostname = QStringLiteral("laptop");
    laptop.status = QStringLiteral("offline");
    laptop.lastSeenAt = ago(3 * 86400);
    laptop.agentBuild = 110;
    laptop.updateAvailable = true;
    laptop.isOwner = false;
    laptop.ownerName = QStringLiteral("Ada Admin");
    laptop.pendingUsers = 1;
    hosts.push_back(laptop);
    // A host is visible only through its entry here. One added to `hosts` without an entry is
    // hidden from everybody, and its workspaces with it.
    hostAccount = {{kDemoHostId, kDemoAccountId}, {QStringLiteral("h_laptop"), kDemoAccountId}};

    Workspace main;
    main.id = kDemoWorkspaceId;
    main.name = QStringLiteral("main@varnu-demo");
    main.status = WorkspaceStatus::running;
    main.branch = QStringLiteral("main");
    main.cliAgent = QStringLiteral("claude-code");
    main.path = Sandbox::demoProject();
    main.isGit = true;
    main.hooksEnabled = true;
    main.mode = QStringLiteral("direct");
    // The host id decides who sees the workspace; the host name beside it plays no part in that
    // check.
    main.agentHostId = kDemoHostId;
    main.agentHostHostname = QStringLiteral("devbox");
    main.projectName = QStringLiteral("varnu-demo");
    main.createdAt = ago(2 * 3600);
    main.lastActivity = ago(60);
    main.lastOutput = QStringLiteral("Ready.");
    main.lastOutputAt = ago(60);
    main.dirOwnerUid = 1000;
    main.dirOwnerUsername = QStringLiteral("demo");
    workspaces.push_back(main);

    Workspace fix;
    fix.id = QStringLiteral("w_fix");
    fix.name = QStringLiteral("fix-login@varnu-demo");
    // Waiting for input with attention needed is also the first step of the attention cycle. When
    // the cycle's turn for this workspace starts there, it finds nothing to change and goes
    // straight on to completed.
    fix.status = WorkspaceStatus::awaitingInput;
    fix.branch = QStringLiteral("fix-login");
    fix.cliAgent = QStringLiteral("codex");
    fix.path = Sandbox::demoProject();
    fix.isGit = true;
    fix.mode = QStringLiteral("worktree");
    fix.agentHostId = kDemoHostId;
    fix.agentHostHostname = QStringLiteral("devbox");
    fix.projectName = QStringLiteral("varnu-demo");
    fix.createdAt = ago(26 * 3600);
    fix.lastActivity = ago(1800);
    fix.needsAttention = true;
    workspaces.push_back(fix);

    Workspace failed;
    failed.id = QStringLiteral("w_failed");
    failed.name = QStringLiteral("notes");
    failed.status = WorkspaceStatus::failed;
    failed.cliAgent = QStringLiteral("gemini");
    failed.path = QStringLiteral("/home/ada/notes");
    // Sits on the offline laptop, which belongs to the same organisation, so the demo user sees
    // this one in the list as well.
    failed.agentHostId = QStringLiteral("h_laptop");
    failed.agentHostHostname = QStringLiteral("laptop");
    failed.failureReason = QStringLiteral("cli_not_found");
    failed.createdAt = ago(3 * 86400);
    failed.lastActivity = ago(3 * 86400);
    workspaces.push_back(failed);

    // The orphan's workspace id matches none of the workspaces seeded above: it stands for a
    // session still on the host after its workspace has gone.
    orphans[kDemoHostId] = {
        OrphanSession{QStringLiteral("w_gone"), Sandbox::demoProject(),
                      Sandbox::demoProject() + QStringLiteral("/.worktrees/old"), true, ago(7200)}};

    passwordResetTokens = {{QStringLiteral("reset-demo"), QString(kDemoEmail)}};

    InvitationPreview invitation;
    invitation.accountName = QStringLiteral("Demo Organisation");
    invitation.invitedBy = QStringLiteral("Demo User");
    invitation.email = QStringLiteral("invitee@varnu.dev");
    invitation.role = QStringLiteral("member");
    invitation.status = QStringLiteral("pending");
    invitation.expiresAt = now().addDays(7);
    invitations = {{QString::fromLatin1(kDemoInvitationToken), invitation}};

    // One code that is accepted and one that is refused with a reason, so both answers of the
    // single sign-on completion can be tried.
    betaInvites = {
        {QStringLiteral("VARNU-BETA"), BetaInviteCheckResponse{true, std::nullopt, std::nullopt}},
        {QStringLiteral("USED-CODE"),
         BetaInviteCheckResponse{false, QStringLiteral("used"), std::nullopt}},
    };

    publicStatus = seededPublicStatus(now());

    ssoProviders = {{QStringLiteral("github"), QStringLiteral("GitHub")},
                    {QStringLiteral("google"), QStringLiteral("Google")}};
}

// The pointer leads to the stored user, so writing through it changes the state. Adding or erasing
// users may leave it dangling.
DemoUser* DemoState::user(const QString& id) {
    for (DemoUser& u : users)
        if (u.id == id)
            return &u;
    return nullptr;
}

// Case is ignored, so an address typed with capitals finds the same user. Single sign-on relies on
// this to reuse an existing account instead of creating a second one.
DemoUser* DemoState::userByEmail(const QString& email) {
    for (DemoUser& u : users)
        if (u.email.compare(email, Qt::CaseInsensitive) == 0)
            return &u;
    return nullptr;
}

DemoAccount* DemoState::account(const QString& id) {
    for (DemoAccount& a : accounts)
        if (a.id == id)
            return &a;
    return nullptr;
}

// No value means the user is not a member, so callers also use this as the membership test,
// whatever the role is.
std::optional<QString> DemoState::roleOf(const QString& userId, const QString& accountId) const {
    for (const DemoMembership& m : memberships)
        if (m.userId == userId && m.accountId == accountId)
            return m.role;
    return std::nullopt;
}

AccountSummary DemoState::summary(const DemoAccount& a, const QString& userId) const {
    AccountSummary s;
    s.id = a.id;
    s.name = a.name;
    // The fallback is for a user without a membership; me() leaves such accounts out before it
    // asks for a summary.
    s.role = roleOf(userId, a.id).value_or(QStringLiteral("member"));
    s.status = a.status;
    s.suspendedAt = a.suspendedAt;
    s.suspendedReason = a.suspendedReason;
    s.subscriptionStatus = a.subscriptionStatus;
    s.createdAt = a.createdAt;
    return s;
}

// An unknown id gives an answer with default fields, not an error, so the caller has to make sure
// that the user exists.
MeResponse DemoState::me(const QString& userId) {
    MeResponse m;
    const DemoUser* u = user(userId);
    if (!u)
        return m;
    m.user.id = u->id;
    m.user.email = u->email;
    m.user.displayName = u->displayName;
    m.user.isPlatformAdmin = u->isPlatformAdmin;
    m.user.firstName = u->firstName;
    m.user.lastName = u->lastName;
    m.user.companyName = u->companyName;
    m.user.jobRole = u->jobRole;
    m.user.terminalTheme = u->terminalTheme;
    m.user.profileComplete = u->profileComplete;
    for (const DemoAccount& a : accounts) {
        // Skipping accounts without a role also covers the current one: if the membership has
        // gone, currentAccount stays unset although the user record still names it.
        if (!roleOf(userId, a.id))
            continue;
        m.accounts.push_back(summary(a, userId));
        if (u->currentAccountId == a.id)
            m.currentAccount = summary(a, userId);
    }
    m.broadcasts = broadcasts;
    m.featureFlags = featureFlags;
    return m;
}

// Belonging to the host's organisation is not enough: it must also be the current one. After the
// demo user switches to the side project, neither seeded host is visible, since both map to the
// demo organisation. The role is asked for as well, so a membership that has ended hides the hosts
// even while the account is still selected.
bool DemoState::canSeeHost(const QString& userId, const QString& hostId) {
    const DemoUser* u = user(userId);
    const auto it = hostAccount.find(hostId);
    return u && u->currentAccountId && it != hostAccount.end() &&
           it->second == *u->currentAccountId && roleOf(userId, it->second);
}

std::vector<AgentHost> DemoState::hostsFor(const QString& userId) {
    std::vector<AgentHost> out;
    for (const AgentHost& h : hosts)
        if (canSeeHost(userId, h.id))
            out.push_back(h);
    return out;
}

// Workspaces have no account of their own; each is shown or hidden with its host. The result holds
// copies, so changing them does not change the state.
std::vector<Workspace> DemoState::workspacesFor(const QString& userId) {
    std::vector<Workspace> out;
    for (const Workspace& w : workspaces)
        if (canSeeHost(userId, w.agentHostId))
            out.push_back(w);
    return out;
}

AgentHost* DemoState::host(const QString& id) {
    for (AgentHost& h : hosts)
        if (h.id == id)
            return &h;
    return nullptr;
}

Workspace* DemoState::workspace(const QString& id) {
    for (Workspace& w : workspaces)
        if (w.id == id)
            return &w;
    return nullptr;
}

// Opens a session without looking at password, lock or verification: what must be proven first is
// up to the caller. Each call adds a session of its own, so one user can be signed in from several
// clients and end them separately.
LoginResponse DemoState::signIn(const QString& userId) {
    DemoSession s;
    s.userId = userId;
    s.accessToken = newToken("at_");
    s.accessExpiresAt = now().addSecs(accessLifetimeSeconds);
    s.refreshToken = newToken("rt_");
    s.refreshExpiresAt = now().addSecs(refreshLifetimeSeconds);
    sessions.push_back(s);
    // An id without a user still gets tokens, with an empty address in the answer, so this lookup
    // must be allowed to fail.
    const DemoUser* u = user(userId);
    LoginResponse grant;
    grant.accessToken = s.accessToken;
    grant.expiresIn = accessLifetimeSeconds;
    grant.refreshToken = s.refreshToken;
    grant.refreshExpiresAt = s.refreshExpiresAt;
    grant.user = SessionUser{userId, u ? u->email : QString(), u ? u->displayName : std::nullopt,
                             u ? std::optional<bool>(u->isPlatformAdmin) : std::nullopt};
    return grant;
}

// Renews the session in place: both tokens are replaced, so the old access token ends together
// with the old refresh token, and the time for refreshing starts anew.
std::optional<RefreshResponse> DemoState::refresh(const QString& refreshToken) {
    for (DemoSession& s : sessions) {
        if (s.refreshToken != refreshToken)
            continue;
        // Written so that the very moment of expiry already counts as too late.
        if (!(now() < s.refreshExpiresAt))
            return std::nullopt;
        s.accessToken = newToken("at_");
        s.accessExpiresAt = now().addSecs(accessLifetimeSeconds);
        s.refreshToken = newToken("rt_");
        s.refreshExpiresAt = now().addSecs(refreshLifetimeSeconds);
        return RefreshResponse{s.accessToken, accessLifetimeSeconds, s.refreshToken,
                               s.refreshExpiresAt};
    }
    return std::nullopt;
}

// Both tokens live in the same entry, so removing it ends the access token at once too. A token no
// session has removes nothing.
void DemoState::endSession(const QString& refreshToken) {
    std::erase_if(sessions, [&](const DemoSession& s) { return s.refreshToken == refreshToken; });
}

// Gives the session itself, for callers that need more than the user, such as its refresh token.
// An empty token is ruled out before the comparison, so a request without one can't match a
// session whose token is empty.
DemoSession* DemoState::sessionForAccessToken(const QString& accessToken) {
    for (DemoSession& s : sessions)
        if (!accessToken.isEmpty() && s.accessToken == accessToken && now() < s.accessExpiresAt)
            return &s;
    return nullptr;
}

// Uses the same test as sessionForAccessToken; a change to what counts as a live token belongs in
// both.
std::optional<QString> DemoState::userForAccessToken(const QString& accessToken) const {
    for (const DemoSession& s : sessions)
        if (!accessToken.isEmpty() && s.accessToken == accessToken && now() < s.accessExpiresAt)
            return s.userId;
    return std::nullopt;
}

// Puts the expiry one second into the past. The next authenticated call gets a 401 while the
// refresh tokens still work, which lets a client's renewal be tried without waiting.
void DemoState::expireAccessTokens() {
    for (DemoSession& s : sessions)
        s.accessExpiresAt = now().addSecs(-1);
}

// Makes the next refresh fail and so ends the session for the client. Access tokens keep their own
// expiry, so calls go on working until that has passed too.
void DemoState::expireRefreshTokens() {
    for (DemoSession& s : sessions)
        s.refreshExpiresAt = now().addSecs(-1);
}

DemoState& demo(DevServer& server) {
    return server.area<DemoState>();
}

// A missing, unknown or expired token all give no value, and the caller cannot tell which it was.
std::optional<QString> authenticatedUser(DevServer& server, const Request& req) {
    return demo(server).userForAccessToken(req.bearer());
}

Response unauthenticated() {
    return Response::error(401, QStringLiteral("unauthenticated"),
                           QStringLiteral("Sign in again."));
}

// Some routes send the same "invalid_body" code with a text of their own, so clients should go by
// the code and not by the wording.
Response invalidBody() {
    return Response::error(400, QStringLiteral("invalid_body"),
                           QStringLiteral("The request body is not what this call takes."));
}

}  // namespace varnu::dev
