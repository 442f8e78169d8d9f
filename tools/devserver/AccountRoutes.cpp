// Organisations, members and roles, team invitations, the audit trail, invite codes,
// device keys, news and feedback.
#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/Routes.h"
#include "devserver/TeamArea.h"
#include "platform/Graphemes.h"
#include "wire/Iso8601.h"

namespace varnu::dev {

namespace {

// The seeded events lie one minute apart, so 250 of them reach back 4 hours and 10 minutes. A
// client asking for fewer than 250 at a time has to page through the demo trail.
constexpr int kAuditSeedEvents = 250;
// Counted in graphemes by refusedName, whose refusal text spells out the same 80, so the two have
// to change together.
constexpr int kMaxOrganisationName = 80;
// A larger limit in an audit request is cut down to this value rather than refused.
constexpr qint64 kMaxAuditPage = 500;

// Fills the area with demo data on first use; teamArea calls it when the seeded flag is still
// down. The flag goes up before anything else, so a later teamArea call does not append the same
// 250 events again.
void seed(DevServer& server, TeamArea& area) {
    area.seeded = true;
    const QDateTime now = DemoState::now();
    // Mostly actions the client puts into words, and one bookkeeping action it only counts.
    const char* actions[] = {"workspace.spawned", "membership.role_changed", "agent.enrolled",
                             "workspace.deleted", "agent.token_registered"};
    const char* names[] = {"api-refactor", "ada", "build-box", "docs-site", "build-box"};
    const QString actors[] = {DemoState::kDemoUserId, QStringLiteral("u_ada")};
    // Only the demo account gets a seeded trail. Other organisations start with an empty one,
    // which record fills as things happen.
    std::vector<AuditEvent>& trail = area.audit[DemoState::kDemoAccountId];
    // Events are appended newest first, the order that record keeps and the audit route depends
    // on. The first, i = 0, is ev_250 from one minute ago; the last, i = 249, is ev_1 from 250
    // minutes ago.
    for (int i = 0; i < kAuditSeedEvents; ++i) {
        AuditEvent e;
        e.id = QStringLiteral("ev_%1").arg(kAuditSeedEvents - i);
        e.actorType = i % 5 == 0 ? QStringLiteral("agent") : QStringLiteral("user");
        e.actorId = actors[i % 2];
        // The action and the name in the metadata take the same index, i % 5, so each action keeps
        // its own name: an event with i = 7 is agent.enrolled with build-box.
        e.action = QString::fromLatin1(actions[i % 5]);
        e.resourceType = QStringLiteral("workspace");
        e.resourceId = QStringLiteral("w_%1").arg(i);
        e.ipAddress = QStringLiteral("127.0.0.1");
        e.metadata =
            JSONValue::object({{"name", JSONValue::string(QString::fromLatin1(names[i % 5]))},
                               {"n", JSONValue::number(i)}});
        e.occurredAt = now.addSecs(-60LL * (i + 1));
        trail.push_back(e);
    }
    area.news = {
        {"n_welcome", "Welcome to Varnu", "Run coding agents on your own machines.", "product",
         true, now.addDays(-30)},
        {"n_e2e", "End-to-end encryption",
         "Seal a workspace's traffic between this computer and the agent.", "security", false,
         now.addDays(-7)},
        {"n_status",
         "A public status page",
         "See how the service is doing at any time, **signed in or not**, on "
         "[the hosted page](https://status.varnu.dev).",
         {},
         false,
         now.addDays(-1)},
    };
    (void)server;
}

// The key of joinedAt, one string per pair of organisation and user. Both join and the member list
// go through here, because a key built differently on one side would lose the join dates.
QString joinKey(const QString& accountId, const QString& userId) {
    return accountId + QLatin1Char('/') + userId;
}

// The caller's role in the organisation; 404 when it is not theirs, 403 when the role
// is not among `roles` (an empty list accepts any member).
std::optional<Response> requireRole(DemoState& state, const QString& accountId,
                                    const QString& userId,
                                    std::initializer_list<const char*> roles) {
    // An organisation that does not exist and one the caller does not belong to get the same 404,
    // so the answer does not tell an outsider which of the two it was.
    if (!state.account(accountId))
        return Response::error(404, "account_not_found", "no such organisation");
    const std::optional<QString> role = state.roleOf(userId, accountId);
    if (!role)
        return Response::error(404, "account_not_found", "no such organisation");
    if (roles.size() == 0)
        return std::nullopt;
    // An empty result means the caller may go on. Handlers test for a value and return it at once,
    // so this check has to come before they touch the organisation.
    for (const char* r : roles)
        if (*role == QLatin1StringView(r))
            return std::nullopt;
    return Response::error(403, "forbidden", "your role does not allow this");
}

// Returns a pointer into the membership list itself, so writing through it changes the stored
// role. It must not be used after memberships are added or erased; null means there is no such
// member.
DemoMembership* membership(DemoState& state, const QString& accountId, const QString& userId) {
    for (DemoMembership& m : state.memberships)
        if (m.accountId == accountId && m.userId == userId)
            return &m;
    return nullptr;
}

// Handlers compare this count with 1 before an owner leaves, is demoted or is removed. The
// comparison only means something together with a test that the person concerned is an owner.
qint64 owners(const DemoState& state, const QString& accountId) {
    return std::count_if(
        state.memberships.begin(), state.memberships.end(),
        [&](const DemoMembership& m) { return m.accountId == accountId && m.role == "owner"; });
}

// The role is looked up at the moment of the call, so a newly created organisation must have its
// owner joined first. Without a membership the answer would fall back to "member".
CreatedAccount createdAccount(DemoState& state, const DemoAccount& a, const QString& userId) {
    return {a.id, a.name, a.createdAt, state.roleOf(userId, a.id).value_or("member")};
}

void join(DevServer& server, const QString& accountId, const QString& userId, const QString& role) {
    DemoState& state = demo(server);
    // A person who already belongs keeps the role they have, and the role passed in is ignored.
    // That keeps one membership per person and organisation; the join date below is renewed in
    // either case.
    if (!membership(state, accountId, userId))
        state.memberships.push_back({accountId, userId, role});
    teamArea(server).joinedAt[joinKey(accountId, userId)] = DemoState::now();
}

// Hashes the decoded key bytes, not their base64 text, and gives 64 hexadecimal digits. Device
// registration uses the result to recognise a key it already holds.
QString fingerprintOf(const QByteArray& rawKey) {
    return QString::fromLatin1(
        QCryptographicHash::hash(rawKey, QCryptographicHash::Sha256).toHex());
}

// An organisation's name: 1 to 80 characters as a person counts them, after trimming.
std::optional<Response> refusedName(const QString& name) {
    // The name is taken as given, so callers trim it first; a name of spaces alone then arrives
    // empty and is refused. Counting graphemes makes a letter with a combining accent one
    // character, not two.
    if (name.isEmpty() || graphemeCount(name) > kMaxOrganisationName)
        return Response::error(400, "invalid_name", "a name has 1 to 80 characters");
    return std::nullopt;
}

// Records an organisation's action at the head of its trail (newest first).
void record(DevServer& server, const QString& accountId, const QString& actorId,
            const QString& action, std::optional<JSONValue> metadata = std::nullopt) {
    AuditEvent e;
    e.id = newId("ev");
    e.actorType = QStringLiteral("user");
    e.actorId = actorId;
    e.action = action;
    e.resourceType = QStringLiteral("account");
    e.resourceId = accountId;
    e.metadata = std::move(metadata);
    e.occurredAt = DemoState::now();
    // The lookup creates an empty trail for an organisation that has none yet, so the first
    // recorded event needs no special case.
    std::vector<AuditEvent>& trail = teamArea(server).audit[accountId];
    // Inserting at the head keeps the trail in falling order of time. The audit route stops as
    // soon as a page is full, so an event added at the end would turn up on the wrong page.
    trail.insert(trail.begin(), std::move(e));
}

void registerOrganisations(DevServer& server) {
    server.route(
        "POST", "accounts", signedInCaller(server, [&server](const Request& req, const Caller& me) {
            auto body = bodyOf<CreateAccountRequest>(req);
            // bodyOf yields either the parsed request or a ready refusal. The refusal has to be
            // returned before std::get, which throws when the variant holds the other type.
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            const QString name = std::get<CreateAccountRequest>(body).name.trimmed();
            if (auto refused = refusedName(name))
                return *refused;
            DemoState& state = demo(server);
            DemoAccount a;
            a.id = newId("acc");
            a.name = name;
            a.createdAt = DemoState::now();
            // The list gets a copy, and the local object goes on to serve the response. The
            // account is stored before the caller joins, and both come before createdAccount reads
            // the role.
            state.accounts.push_back(a);
            join(server, a.id, me.userId, "owner");
            // A first organisation becomes the current one.
            if (DemoUser* user = state.user(me.userId); user && !user->currentAccountId)
                user->currentAccountId = a.id;
            record(server, a.id, me.userId, QStringLiteral("account.created"),
                   JSONValue::object({{"name", JSONValue::string(name)}}));
            return Response::json(
                QJsonObject{{"account", createdAccount(state, a, me.userId).toJson()}}, 201);
        }));
    server.route("PATCH", "accounts/{id}",
                 signedInCaller(server, [&server](const Request& req, const Caller& me) {
                     DemoState& state = demo(server);
                     const QString id = req.param("id");
                     // The role is checked before the body is read, so someone without rights gets
                     // 404 or 403 whatever they sent, and no complaint about the body.
                     if (auto denied = requireRole(state, id, me.userId, {"owner", "admin"}))
                         return *denied;
                     auto body = bodyOf<UpdateAccountRequest>(req);
                     if (auto* bad = std::get_if<Response>(&body))
                         return *bad;
                     // Cannot be null here, because requireRole has already answered 404 for an
                     // unknown organisation.
                     DemoAccount* a = state.account(id);
                     // The name is optional. A request without one changes nothing, records
                     // nothing and gets the organisation back as it stands.
                     if (auto name = std::get<UpdateAccountRequest>(body).name) {
                         if (auto refused = refusedName(name->trimmed()))
                             return *refused;
                         a->name = name->trimmed();
                         // Recorded after the change, so the event carries the new, trimmed name.
                         record(server, id, me.userId, QStringLiteral("account.renamed"),
                                JSONValue::object({{"name", JSONValue::string(a->name)}}));
                     }
                     return Response::json(
                         QJsonObject{{"account", createdAccount(state, *a, me.userId).toJson()}});
                 }));
    server.route("POST", "accounts/{id}/leave",
                 signedInCaller(server, [&server](const Request& req, const Caller& me) {
                     DemoState& state = demo(server);
                     const QString id = req.param("id");
                     // The empty role list lets any member leave, whatever their role.
                     if (auto denied = requireRole(state, id, me.userId, {}))
                         return *denied;
                     // With two owners, the first may leave and the second then gets 409. This
                     // also holds for an owner who is the only member: they have to delete the
                     // organisation instead of leaving it.
                     if (state.roleOf(me.userId, id) == "owner" && owners(state, id) == 1)
                         return Response::error(409, "last_owner",
                                                "hand the organisation to another owner first");
                     // The entry in joinedAt stays behind. The member list looks it up only for
                     // current memberships, and join overwrites it if the person comes back.
                     std::erase_if(state.memberships, [&](const DemoMembership& m) {
                         return m.accountId == id && m.userId == me.userId;
                     });
                     // A current organisation the user no longer belongs to must not stay
                     // selected, so the choice is cleared. No other organisation is picked in its
                     // place.
                     if (DemoUser* u = state.user(me.userId); u && u->currentAccountId == id)
                         u->currentAccountId.reset();
                     record(server, id, me.userId, QStringLiteral("membership.left"));
                     return Response::empty(204);
                 }));
    server.route("DELETE", "accounts/{id}",
                 signedInCaller(server, [&server](const Request& req, const Caller& me) {
                     DemoState& state = demo(server);
                     const QString id = req.param("id");
                     if (auto denied = requireRole(state, id, me.userId, {"owner"}))
                         return *denied;
                     // Only an organisation its owner alone belongs to can go.
                     const auto members =
                         std::count_if(state.memberships.begin(), state.memberships.end(),
                                       [&](const DemoMembership& m) { return m.accountId == id; });
                     // The count includes the caller, whom requireRole has just confirmed as an
                     // owner. One member therefore means the owner alone, and two or more are
                     // refused.
                     if (members > 1) {
                         // Built by hand instead of with Response::error so that the refusal can
                         // carry memberCount. The number includes the caller: an owner with three
                         // others gets 4.
                         QJsonObject refusal{{"error", "has_members"},
                                             {"detail", "remove the other members first"},
                                             {"memberCount", qint64(members)}};
                         return Response::json(refusal, 409);
                     }
                     // The account, its memberships and each user's choice of it go together. A
                     // leftover membership or current organisation would name an id that can no
                     // longer be found.
                     std::erase_if(state.accounts,
                                   [&](const DemoAccount& a) { return a.id == id; });
                     std::erase_if(state.memberships,
                                   [&](const DemoMembership& m) { return m.accountId == id; });
                     for (DemoUser& u : state.users)
                         if (u.currentAccountId == id)
                             u.currentAccountId.reset();
                     return Response::empty(204);
                 }));
}

void registerRoster(DevServer& server) {
    server.route(
        "GET", "accounts/{id}/members",
        signedInCaller(server, [&server](const Request& req, const Caller& me) {
            DemoState& state = demo(server);
            TeamArea& area = teamArea(server);
            const QString id = req.param("id");
            if (auto denied = requireRole(state, id, me.userId, {}))
                return *denied;
            // People by id, once per request: a seeded organisation has thousands.
            QHash<QString, const DemoUser*> people;
            // The table holds pointers into state.users. They stay good through the request
            // because this handler does not change the user list.
            people.reserve(qsizetype(state.users.size()));
            for (const DemoUser& u : state.users)
                people.insert(u.id, &u);
            QJsonArray members;
            for (const DemoMembership& m : state.memberships) {
                if (m.accountId != id)
                    continue;
                // A membership whose user is not in the list gives null here. The row is still
                // sent, with an empty address and no display name, so the member is not silently
                // dropped.
                const DemoUser* u = people.value(m.userId);
                AccountMember member{m.userId,
                                     u ? u->email : QString(),
                                     u ? u->displayName : std::nullopt,
                                     m.role,
                                     std::nullopt,
                                     m.userId == me.userId};
                // Join dates exist only for people who came in through join. Other memberships are
                // listed without a date.
                if (auto it = area.joinedAt.find(joinKey(id, m.userId)); it != area.joinedAt.end())
                    member.joinedAt = it->second;
                members.append(member.toJson());
            }
            QJsonArray pending;
            for (const TeamArea::Invitation& i : area.invitations)
                if (i.accountId == id && i.status == "pending")
                    pending.append(PendingInvitation{i.id, i.email, i.role, i.expiresAt}.toJson());
            return Response::json(
                QJsonObject{{"members", members}, {"pendingInvitations", pending}});
        }));
    server.route(
        "PATCH", "accounts/{id}/memberships/{userId}",
        signedInCaller(server, [&server](const Request& req, const Caller& me) {
            DemoState& state = demo(server);
            const QString id = req.param("id");
            if (auto denied = requireRole(state, id, me.userId, {"owner", "admin"}))
                return *denied;
            DemoMembership* target = membership(state, id, req.param("userId"));
            if (!target)
                return Response::error(404, "member_not_found", "no such member");
            auto body = bodyOf<SetMemberRoleRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            const QString role = std::get<SetMemberRoleRequest>(body).role;
            if (!accountRoleFromWord(role))
                return Response::error(400, "invalid_role", "roles are owner, admin and member");
            // Asking for the role already held succeeds without a change, and the extra true tells
            // it apart from a real one. It comes before the owner check, so setting a sole owner
            // to owner is not a conflict.
            if (target->role == role)
                return answer(SetMemberRoleResponse{role, true});
            // Equal roles have returned above, so an owner reaching this line is about to be
            // demoted. With two owners the first demotion passes and the second is refused.
            if (target->role == "owner" && owners(state, id) == 1)
                return Response::error(409, "last_owner", "an organisation keeps an owner");
            // The pointer leads into the stored list, so this assignment is the whole update.
            target->role = role;
            return answer(SetMemberRoleResponse{role, std::nullopt});
        }));
    server.route("DELETE", "accounts/{id}/memberships/{userId}",
                 signedInCaller(server, [&server](const Request& req, const Caller& me) {
                     DemoState& state = demo(server);
                     const QString id = req.param("id");
                     if (auto denied = requireRole(state, id, me.userId, {"owner", "admin"}))
                         return *denied;
                     DemoMembership* target = membership(state, id, req.param("userId"));
                     if (!target)
                         return Response::error(404, "member_not_found", "no such member");
                     // The same rule as for a role change: taking out the last owner would leave
                     // nobody who may delete the organisation.
                     if (target->role == "owner" && owners(state, id) == 1)
                         return Response::error(409, "last_owner",
                                                "an organisation keeps an owner");
                     // Copied because the target points into the list being erased from. Elements
                     // move during the erase, so reading the id through the pointer inside the
                     // predicate could compare with someone else's.
                     const QString userId = target->userId;
                     std::erase_if(state.memberships, [&](const DemoMembership& m) {
                         return m.accountId == id && m.userId == userId;
                     });
                     return Response::empty(204);
                 }));
    server.route(
        "GET", "accounts/{id}/audit",
        signedInCaller(server, [&server](const Request& req, const Caller& me) {
            const QString id = req.param("id");
            // Any member may read the trail, since the role list is empty.
            if (auto denied = requireRole(demo(server), id, me.userId, {}))
                return *denied;
            bool ok = false;
            // A missing limit reads as an empty string, which fails to convert, so the parameter
            // is required. Zero and negative numbers are refused with the same answer.
            const qint64 limit = req.query.queryItemValue("limit").toLongLong(&ok);
            if (!ok || limit < 1)
                return Response::error(400, "invalid_request", "limit must be a positive number");
            std::optional<QDateTime> before;
            if (req.query.hasQueryItem("before")) {
                // Decoding fully turns escapes such as %3A back into colons before the date is
                // parsed. Without that, an encoded time would not read as ISO 8601.
                before = Iso8601::parse(req.query.queryItemValue("before", QUrl::FullyDecoded));
                if (!before)
                    return Response::error(400, "invalid_request", "before must be a date");
            }
            QJsonArray events;
            std::optional<QDateTime> last;
            bool more = false;
            // Walks from the newest event to the oldest. With 250 events a minute apart and
            // limit=100, the pages hold 100, 100 and 50, and only the first two carry nextBefore.
            for (const AuditEvent& e : teamArea(server).audit[id]) {
                // Strictly earlier, because nextBefore is the time of the last event already sent;
                // accepting an equal time would send that event again. The date is read unchecked,
                // which relies on seed and record both setting it.
                if (before && !(*e.occurredAt < *before))
                    continue;
                // The flag goes up only when a further matching event turns up after the page is
                // full. A trail that ends exactly at the limit therefore gives no nextBefore, and
                // the client makes no empty last request.
                if (events.size() >= std::min(limit, kMaxAuditPage)) {
                    more = true;
                    break;
                }
                events.append(e.toJson());
                last = e.occurredAt;
            }
            QJsonObject out{{"events", events}};
            if (more && last)
                out.insert("nextBefore", isoDate(*last));
            return Response::json(out);
        }));
}

void registerInvitations(DevServer& server) {
    server.route(
        "POST", "accounts/{id}/invitations",
        signedInCaller(server, [&server](const Request& req, const Caller& me) {
            DemoState& state = demo(server);
            const QString id = req.param("id");
            if (auto denied = requireRole(state, id, me.userId, {"owner", "admin"}))
                return *denied;
            auto body = bodyOf<CreateInvitationRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            const auto& r = std::get<CreateInvitationRequest>(body);
            // Only the presence of an @ is tested, not the form of the address.
            if (!r.email.contains('@'))
                return Response::error(400, "invalid_body", "that is not an e-mail address");
            if (!accountRoleFromWord(r.role))
                return Response::error(400, "invalid_role", "roles are owner, admin and member");
            for (const DemoMembership& m : state.memberships)
                if (const DemoUser* u = state.user(m.userId);
                    m.accountId == id && u && u->email.compare(r.email, Qt::CaseInsensitive) == 0)
                    return Response::error(409, "already_member", "already in this organisation");
            // Inviting an address again retires its earlier link.
            for (TeamArea::Invitation& earlier : teamArea(server).invitations)
                if (earlier.accountId == id && earlier.status == "pending" &&
                    earlier.email.compare(r.email, Qt::CaseInsensitive) == 0) {
                    // An invitation's status lives in two places: the area's list, which the
                    // roster reads, and the preview found by token, which the accept route checks.
                    // Both have to change, or a retired link would still be accepted.
                    earlier.status = "revoked";
                    if (auto it = state.invitations.find(earlier.token);
                        it != state.invitations.end())
                        it->second.status = "revoked";
                }
            // The id names the invitation to the people who manage it, while the token is what the
            // link carries. The invitation runs out seven days from now.
            TeamArea::Invitation inv{newId("inv"),
                                     newId("tok"),
                                     id,
                                     r.email,
                                     r.role,
                                     "pending",
                                     DemoState::now().addDays(7)};
            teamArea(server).invitations.push_back(inv);
            const DemoUser* inviter = state.user(me.userId);
            // Stored under the token, because the accept route starts from this map. The
            // organisation's name is copied as it is now, so a later rename does not reach the
            // preview. An inviter without a display name appears by e-mail address.
            state.invitations[inv.token] = InvitationPreview{
                state.account(id)->name,
                inviter && inviter->displayName ? *inviter->displayName : me.email,
                inv.email,
                inv.role,
                "pending",
                inv.expiresAt,
                false};
            // The two mail fields come from the area's invitationMail settings, not from an
            // attempt to send anything in this handler.
            CreatedInvitation created{inv.id,
                                      inv.email,
                                      inv.role,
                                      inv.expiresAt,
                                      "https://varnu.dev/invitations/" + inv.token,
                                      teamArea(server).invitationMail.sent,
                                      teamArea(server).invitationMail.dryrun};
            return Response::json(QJsonObject{{"invitation", created.toJson()}}, 201);
        }));
    server.route("DELETE", "accounts/{id}/invitations/{invitationId}",
                 signedInCaller(server, [&server](const Request& req, const Caller& me) {
                     DemoState& state = demo(server);
                     const QString id = req.param("id");
                     if (auto denied = requireRole(state, id, me.userId, {"owner", "admin"}))
                         return *denied;
                     // An invitation has to be pending and belong to this organisation to match.
                     // Revoking one a second time, or one already accepted, gives 404, as an
                     // unknown id does.
                     for (TeamArea::Invitation& i : teamArea(server).invitations)
                         if (i.id == req.param("invitationId") && i.accountId == id &&
                             i.status == "pending") {
                             i.status = "revoked";
                             if (auto it = state.invitations.find(i.token);
                                 it != state.invitations.end())
                                 it->second.status = "revoked";
                             return Response::empty(204);
                         }
                     return Response::error(404, "invitation_not_found", "no such invitation");
                 }));
    server.route(
        "POST", "invitations/{token}/accept",
        signedInCaller(server, [&server](const Request& req, const Caller& me) {
            DemoState& state = demo(server);
            const QString token = req.param("token");
            auto preview = state.invitations.find(token);
            if (preview == state.invitations.end())
                return Response::error(404, "invitation_not_found", "no such invitation");
            InvitationPreview& p = preview->second;
            // Status is tested before the date, so a revoked invitation that is also past its time
            // gets 409 and not 410. The answer names the status so that the client can tell
            // revoked from accepted.
            if (p.status != "pending")
                return Response::json(QJsonObject{{"error", "invitation_not_pending"},
                                                  {"detail", "this invitation is " + p.status},
                                                  {"status", p.status}},
                                      409);
            // Either the flag or a past date is enough. An invitation without a date runs out only
            // by the flag.
            if (p.expired || (p.expiresAt && *p.expiresAt < DemoState::now()))
                return Response::error(410, "invitation_expired", "this invitation has expired");
            // The signed-in address must be the invited one, ignoring case, so holding the link is
            // not enough to join.
            if (me.email.toLower() != p.email.toLower())
                return Response::error(403, "email_mismatch",
                                       "this invitation is for another address");
            // The organisation: the one the invitation was made in, else the one it names.
            QString accountId;
            for (TeamArea::Invitation& i : teamArea(server).invitations)
                if (i.token == token) {
                    accountId = i.accountId;
                    i.status = "accepted";
                }
            if (accountId.isEmpty())
                for (const DemoAccount& a : state.accounts)
                    if (a.name == p.accountName)
                        accountId = a.id;
            // Deleting an organisation leaves its invitations in place, so a pending one can
            // outlive it and find no account here.
            const DemoAccount* account = state.account(accountId);
            if (!account)
                return Response::error(404, "account_not_found", "the organisation is gone");
            if (account->status == "suspended")
                return Response::error(423, "account_suspended", "the organisation is suspended");
            // Needed before join, which would quietly keep the old role and still renew the join
            // date.
            for (const DemoMembership& m : state.memberships)
                if (m.accountId == accountId && m.userId == me.userId)
                    return Response::json(QJsonObject{{"error", "already_in_org"},
                                                      {"detail", "already a member"},
                                                      {"accountName", account->name}},
                                          409);
            join(server, accountId, me.userId, p.role);
            // This writes to the stored preview through the reference, so using the same link
            // again gives 409. The reference is still good because join touches only memberships
            // and join dates.
            p.status = "accepted";
            return answer(AcceptInvitationResponse{true, accountId});
        }));
}

void registerInviteCodes(DevServer& server) {
    server.route("GET", "me/beta-invites",
                 signedInCaller(server, [&server](const Request&, const Caller& me) {
                     const TeamArea::InviteCodes& mine = teamArea(server).inviteCodes[me.userId];
                     BetaInviteStats stats;
                     QJsonArray invites;
                     // An invite without a status counts as pending, and a revoked one counts only
                     // as issued. One redeemed, one pending and one revoked give issued 3,
                     // redeemed 1 and pending 1.
                     for (const BetaInvite& b : mine.invites) {
                         invites.append(b.toJson());
                         ++stats.issued;
                         if (b.status == "redeemed")
                             ++stats.redeemed;
                         if (b.status.value_or("pending") == "pending")
                             ++stats.pending;
                     }
                     return Response::json(QJsonObject{
                         {"quota", mine.quota}, {"invites", invites}, {"stats", stats.toJson()}});
                 }));
    server.route(
        "POST", "me/beta-invites",
        signedInCaller(server, [&server](const Request& req, const Caller& me) {
            auto body = bodyOf<MintBetaInviteRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            const auto& r = std::get<MintBetaInviteRequest>(body);
            TeamArea& area = teamArea(server);
            TeamArea::InviteCodes& mine = area.inviteCodes[me.userId];
            // The quota is tested before the address, so a caller with none left gets no_quota
            // whatever else they sent.
            if (mine.quota <= 0)
                return Response::error(409, "no_quota", "no invites left to give");
            if (r.email && !r.email->contains('@'))
                return Response::error(400, "invalid_body", "that is not an e-mail address");
            // A code may be made without an address. Then there is nobody to compare with, and the
            // checks for known people are skipped.
            if (r.email) {
                const auto known = [&](const char* reason) {
                    return Response::json(QJsonObject{{"error", "already_known"},
                                                      {"detail", "that address needs no code"},
                                                      {"reason", reason}},
                                          409);
                };
                for (const DemoUser& u : demo(server).users)
                    if (u.email.compare(*r.email, Qt::CaseInsensitive) == 0)
                        return known("registered");
                // Looks through the codes of all users, not just the caller's, so two people
                // cannot both hold an open code for one address. Redeemed and revoked codes do not
                // stand in the way.
                for (const auto& [user, codes] : area.inviteCodes)
                    for (const BetaInvite& b : codes.invites)
                        if (b.status.value_or("pending") == "pending" && b.email &&
                            b.email->compare(*r.email, Qt::CaseInsensitive) == 0)
                            return known("invited");
            }
            // Cut to at most 14 characters in capitals. The same string goes into the invite, its
            // link and the lookup table, so it must reach its final form before any of them is
            // built.
            const QString code = newId("VARNU").toUpper().left(14);
            BetaInvite b{newId("bi"),
                         code,
                         r.email,
                         r.note,
                         "pending",
                         "https://varnu.dev/join/" + code,
                         DemoState::now(),
                         {},
                         {},
                         r.email ? area.inviteCodeMailed : std::nullopt};
            // Newest first, so the list route can send the invites in stored order.
            mine.invites.insert(mine.invites.begin(), b);
            --mine.quota;
            // A second record, kept by code, says that the code is valid and for whom. Revoking
            // has to update it along with the invite.
            demo(server).betaInvites[code] = BetaInviteCheckResponse{true, std::nullopt, r.email};
            return Response::json(QJsonObject{{"invite", b.toJson()}}, 201);
        }));
    server.route("DELETE", "me/beta-invites/{id}",
                 signedInCaller(server, [&server](const Request& req, const Caller& me) {
                     // Only the caller's own invites are searched, so the id of someone else's
                     // gives 404.
                     for (BetaInvite& b : teamArea(server).inviteCodes[me.userId].invites) {
                         if (b.id != req.param("id"))
                             continue;
                         // Only a pending code can be revoked. Without this test, repeating the
                         // request would add to the quota each time.
                         if (b.status.value_or("pending") != "pending")
                             return Response::error(409, "not_pending",
                                                    "this code is " + b.status.value_or(QString()));
                         b.status = "revoked";
                         // A code revoked before anyone used it goes back to the quota.
                         ++teamArea(server).inviteCodes[me.userId].quota;
                         // The entry is overwritten, not erased, so the lookup table keeps the
                         // reason why the code no longer works.
                         demo(server).betaInvites[b.code] =
                             BetaInviteCheckResponse{false, QStringLiteral("revoked"), b.email};
                         return Response::empty(204);
                     }
                     return Response::error(404, "not_found", "no such invite");
                 }));
}

void registerDeviceKeys(DevServer& server) {
    server.route("GET", "me/devices/pubkey",
                 signedInCaller(server, [&server](const Request& req, const Caller& me) {
                     // Only the exact value 1 brings in revoked keys; any other value, or none,
                     // leaves them out.
                     const bool withRevoked = req.query.queryItemValue("includeRevoked") == "1";
                     QJsonArray devices;
                     for (const DevicePubkey& d : teamArea(server).deviceKeys[me.userId])
                         if (withRevoked || !d.isRevoked())
                             devices.append(d.toJson());
                     return Response::json(QJsonObject{{"devices", devices}});
                 }));
    server.route("POST", "me/devices/pubkey",
                 signedInCaller(server, [&server](const Request& req, const Caller& me) {
                     auto body = bodyOf<RegisterDevicePubkeyRequest>(req);
                     if (auto* bad = std::get_if<Response>(&body))
                         return *bad;
                     const auto& r = std::get<RegisterDevicePubkeyRequest>(body);
                     const QByteArray raw = QByteArray::fromBase64(
                         r.x25519PublicKey.toLatin1(),
                         QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
                     // 32 bytes are 256 bits, which at 6 bits a character take 43 characters
                     // without padding. The decoder skips characters it does not know, so the text
                     // length is tested too: a padded key of 44 characters decodes to 32 bytes but
                     // is refused.
                     if (raw.size() != 32 || r.x25519PublicKey.size() != 43)
                         return Response::error(
                             400, "invalid_public_key",
                             "expected 32 bytes in URL-safe base64 without padding");
                     const QString fingerprint = fingerprintOf(raw);
                     const QDateTime now = DemoState::now();
                     std::vector<DevicePubkey>& keys = teamArea(server).deviceKeys[me.userId];
                     // Registering an active key again renews its label and time of use and
                     // returns the same device with 200, so repeating the request makes no
                     // duplicate. A revoked key is passed over: sending it again adds a new entry
                     // with a new id and 201.
                     for (DevicePubkey& d : keys)
                         if (d.fingerprint == fingerprint && !d.isRevoked()) {
                             d.label = r.label;
                             d.lastUsedAt = now;
                             return Response::json(QJsonObject{{"device", d.toJson()}});
                         }
                     DevicePubkey d{newId("dev"), r.label, r.platform, fingerprint, now, now, {}};
                     keys.push_back(d);
                     return Response::json(QJsonObject{{"device", d.toJson()}}, 201);
                 }));
    server.route("DELETE", "me/devices/pubkey/{id}",
                 signedInCaller(server, [&server](const Request& req, const Caller& me) {
                     for (DevicePubkey& d : teamArea(server).deviceKeys[me.userId])
                         if (d.id == req.param("id")) {
                             // The first revocation time is kept, and a repeated request still
                             // gets 204. The entry itself stays, so includeRevoked=1 can show it.
                             if (!d.revokedAt)
                                 d.revokedAt = DemoState::now();
                             return Response::empty(204);
                         }
                     return Response::error(404, "device_not_found", "no such device key");
                 }));
}

void registerNewsAndFeedback(DevServer& server) {
    server.route("GET", "news", signedInCaller(server, [&server](const Request&, const Caller&) {
                     QJsonArray items;
                     // Every signed-in caller gets the same items, in the order they are stored.
                     for (const NewsItem& n : teamArea(server).news)
                         items.append(n.toJson());
                     return Response::json(QJsonObject{{"news", items}});
                 }));
    server.route("GET", "feedback/mine",
                 signedInCaller(server, [&server](const Request&, const Caller& me) {
                     QJsonArray items;
                     for (const FeedbackItem& f : teamArea(server).feedback[me.userId])
                         items.append(f.toJson());
                     return Response::json(QJsonObject{{"items", items}});
                 }));
    server.route(
        "POST", "feedback", signedInCaller(server, [&server](const Request& req, const Caller& me) {
            auto body = bodyOf<SubmitFeedbackRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            const auto& r = std::get<SubmitFeedbackRequest>(body);
            const auto kind = parseWireEnum<FeedbackKind>(r.kind);
            // A word that does not parse and one that parses to the unknown value are both
            // refused, so stored feedback has a definite kind.
            if (!kind || *kind == FeedbackKind::unknown)
                return Response::error(400, "invalid_kind",
                                       "kind is support_ticket or feature_request");
            // Trimming serves only this test; the text is stored as it was sent.
            if (r.subject.trimmed().isEmpty() || r.body.trimmed().isEmpty())
                return Response::error(400, "invalid_body", "subject and body are required");
            // These sizes are UTF-16 units, not graphemes as for organisation names, so an emoji
            // can count as two or more. A subject of exactly 200 units passes and one of 201 is
            // refused.
            if (r.subject.size() > 200 || r.body.size() > 8000)
                return Response::error(413, "too_long", "subject or body is too long");
            // Unlike the kind, a priority that is not recognised does not refuse the request: it
            // is stored as unknown. One that was not sent stays empty, so the two cases remain
            // distinct.
            std::optional<FeedbackPriority> priority;
            if (r.priority)
                priority = parseWireEnum<FeedbackPriority>(*r.priority)
                               .value_or(FeedbackPriority::unknown);
            const QDateTime now = DemoState::now();
            FeedbackItem item{newId("fb"), *kind,      r.subject, "open",
                              priority,    r.category, now,       now};
            auto& mine = teamArea(server).feedback[me.userId];
            // Newest first, the order in which feedback/mine sends the list back.
            mine.insert(mine.begin(), item);
            // The item above has no room for the body text, so the whole request is kept
            // separately in received.
            teamArea(server).received.push_back(r);
            return answer(SubmitFeedbackResponse{item.id, item.kind, item.status}, 201);
        }));
}

}  // namespace

// Handlers and helpers reach the area through here, never directly, which is what guarantees that
// the demo data is in place before anything is read or added. Seeding waits for the first call and
// happens once for each area.
TeamArea& teamArea(DevServer& server) {
    TeamArea& area = server.area<TeamArea>();
    if (!area.seeded)
        seed(server, area);
    return area;
}

// Only sets up the routes; no demo data is made until a handler first calls teamArea. The handlers
// hold the server by reference, so it must outlive them. Each is wrapped in signedInCaller, which
// supplies the caller whose id and address the rules are checked against.
void registerAccountRoutes(DevServer& server) {
    registerOrganisations(server);
    registerRoster(server);
    registerInvitations(server);
    registerInviteCodes(server);
    registerDeviceKeys(server);
    registerNewsAndFeedback(server);
}

}  // namespace varnu::dev
