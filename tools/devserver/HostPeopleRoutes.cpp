// The people mapped to UNIX users on a host, invitations to work on a host, enrolment and
// join tokens, and device codes.
#include <QJsonArray>
#include <QJsonObject>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/HostSimulation.h"
#include "devserver/Routes.h"
#include "wire/WireAgentUsers.h"
#include "wire/WireEnrolment.h"
#include "wire/WireHostLifecycle.h"

namespace varnu::dev {

namespace {

// The UNIX accounts each simulated host has (root among them, which is never handed out).
const std::map<QString, qint64>& unixUsers() {
    // One table serves every simulated host, so a name has the same uid on each of them. It is
    // built on the first call and never changes afterwards, which lets callers keep references and
    // iterators into it.
    static const std::map<QString, qint64> users{
        {"root", 0}, {"demo", 1000}, {"ada", 1001}, {"ci", 1002}};
    return users;
}

// A code shown by a machine and typed in by a signed-in person. An approved code stays in the list
// with its used mark, so a second try is answered with 409 and not with the 404 of an unknown
// code.
struct DeviceCode {
    QString code;
    DeviceCodeKind kind = DeviceCodeKind::enroll;
    QString hostname;
    // Set together with the join kind: approval maps the caller onto this host. When it is absent,
    // approval creates a new host instead.
    std::optional<QString> joinHostId;
    std::optional<QString> unixUsername;
    QDateTime expiresAt;
    bool used = false;
};

// The state shared by every route and helper here. Reach it through people(), which fills in the
// demo rows first; taking the area directly could show it empty.
struct HostPeopleArea {
    bool seeded = false;
    std::map<QString, std::vector<AgentUserRow>> rows;  // by host id
    struct Invitation {
        AgentInvitation invitation;
        QString hostId;
        // The secret part of the accept link. The accept route looks an invitation up by this,
        // while the owner's delete route uses the invitation's own id.
        QString token;
        // The moment kept in a form that can be compared with the clock. The wire invitation
        // carries the same moment after isoDate().
        QDateTime expiresAt;
    };
    std::vector<Invitation> invitations;
    std::vector<DeviceCode> deviceCodes;
    // Enrolment and join tokens minted for the client, until an agent redeems them.
    struct AgentToken {
        QString token;
        std::optional<QString> joinHostId;  // absent for an enrolment token
        QString accountId;
        QDateTime expiresAt;
        bool used = false;
    };
    std::vector<AgentToken> agentTokens;
};

// How long a minted enrolment or join token can be redeemed.
constexpr qint64 kAgentTokenLifetimeSeconds = 15 * 60;

// Gives the area, seeding it on the first call. A flag decides this, not whether the lists are
// empty, so deleting the last demo mapping does not bring the seeded ones back.
HostPeopleArea& people(DevServer& server) {
    HostPeopleArea& area = server.area<HostPeopleArea>();
    if (area.seeded)
        return area;
    area.seeded = true;
    // The seeded expiries count from the first use of the area, not from the start of the server.
    // With a first use at 12:00:00, the two live codes run until 12:15:00 and the old one ended at
    // 11:59:00.
    const QDateTime now = DemoState::now();
    area.rows[DemoState::kDemoHostId] = {
        {"au_demo", DemoState::kDemoUserId, DemoState::kDemoEmail, QStringLiteral("Demo User"),
         "demo", 1000, "active", now.addDays(-60)},
        {"au_ada", "u_ada", "ada@varnu.dev", QStringLiteral("Ada Admin"), "ada", 1001, "pending",
         now.addDays(-1)},
    };
    // One code for each path through approval: a new host, a join to the demo host as "ci", and a
    // code that is already expired.
    area.deviceCodes = {
        {"ABCD-1234", DeviceCodeKind::enroll, "new-box", std::nullopt, std::nullopt,
         now.addSecs(15 * 60)},
        {"JOIN-5678", DeviceCodeKind::join, "devbox", QString(DemoState::kDemoHostId),
         QStringLiteral("ci"), now.addSecs(15 * 60)},
        {"OLD-0000", DeviceCodeKind::enroll, "old-box", std::nullopt, std::nullopt,
         now.addSecs(-60)},
    };
    return area;
}

// The uid of a UNIX user of the host, or the refusal. An invitation never hands out root;
// an owner mapping somebody by hand may (the client asks them first).
std::variant<qint64, Response> unixUid(const QString& username, bool rootAllowed = false) {
    // Tested before the lookup because root is in the table: without this line an invitation for
    // root would pass with uid 0. The caller sees 403 here and 404 for a name the table lacks.
    if (username == "root" && !rootAllowed)
        return Response::error(403, "root_not_allowed", "root is never handed out");
    auto it = unixUsers().find(username);
    if (it == unixUsers().end())
        return Response::error(404, "unix_user_not_found", "no such UNIX user on the machine");
    return it->second;
}

// The display name, else the e-mail address, else an empty string when the user is unknown.
// Invitations store this text when they are made, so a later change of name does not reach them.
QString personLabel(DemoState& state, const QString& userId) {
    const DemoUser* u = state.user(userId);
    if (!u)
        return {};
    return u->displayName.value_or(u->email);
}

// Two different ids address a mapping: PATCH finds it by the person's user id, DELETE by the row's
// own id. Sending one where the other is expected ends in 404.
void registerMappings(DevServer& server) {
    server.route("GET", "agent/hosts/{id}/users",
                 onHost(server, [&server](const Request&, const Caller&, AgentHost& host) {
                     QJsonArray users;
                     // Indexing the map creates an empty list for a host nobody is mapped to, so
                     // such a host answers with an empty array and not with an error.
                     for (const AgentUserRow& r : people(server).rows[host.id])
                         users.append(r.toJson());
                     return Response::json(QJsonObject{{"users", users}});
                 }));
    server.route(
        "GET", "agent/hosts/{id}/users/candidates",
        onHost(server, [&server](const Request&, const Caller&, AgentHost& host) {
            DemoState& state = demo(server);
            const QString accountId = state.hostAccount[host.id];
            const auto& rows = people(server).rows[host.id];
            QJsonArray candidates;
            for (const DemoMembership& m : state.memberships) {
                if (m.accountId != accountId)
                    continue;
                // A row of any status counts as mapped, pending and disabled ones included. On the
                // freshly seeded demo host this leaves out both the demo user and u_ada.
                if (std::any_of(rows.begin(), rows.end(),
                                [&](const AgentUserRow& r) { return r.userId == m.userId; }))
                    continue;
                const DemoUser* u = state.user(m.userId);
                if (u)
                    candidates.append(AgentUserCandidate{u->id, u->email, u->displayName}.toJson());
            }
            return Response::json(QJsonObject{{"candidates", candidates}});
        }));
    server.route(
        "POST", "agent/hosts/{id}/users",
        onHost(server, [&server](const Request& req, const Caller&, AgentHost& host) {
            // bodyOf gives either the parsed request or a finished refusal. The refusal has to be
            // returned first, since std::get on the other alternative would throw. The other
            // handlers with a body follow the same pattern.
            auto body = bodyOf<AddAgentUserRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            const auto& r = std::get<AddAgentUserRequest>(body);
            DemoState& state = demo(server);
            const DemoUser* person = state.user(r.userId);
            // The person must exist and also have a role in the account that owns this host. Both
            // failures give the same answer.
            if (!person || !state.roleOf(r.userId, state.hostAccount[host.id]))
                return Response::error(404, "user_not_found", "no such member");
            // True lets the owner choose root here, which the invitation route does not allow.
            auto uid = unixUid(r.unixUsername, true);
            if (auto* refused = std::get_if<Response>(&uid))
                return *refused;
            auto& rows = people(server).rows[host.id];
            std::optional<QString> warning;
            // The whole list is checked before anything is added. The same person twice is
            // refused, but two people sharing one UNIX user is allowed and only noted: mapping a
            // third member to "ada" on the seeded demo host succeeds with uid 1001 and a warning
            // that names the row of u_ada. With several sharers the last one in the list is named.
            for (const AgentUserRow& row : rows) {
                if (row.userId == r.userId)
                    return Response::error(409, "already_mapped", "this person is mapped already");
                if (row.unixUsername == r.unixUsername)
                    warning = row.email + " also works as " + r.unixUsername + " on this machine.";
            }
            AgentUserRow row{newId("au"),    person->id,
                             person->email,  person->displayName,
                             r.unixUsername, std::get<qint64>(uid),
                             "active",       DemoState::now()};
            rows.push_back(row);
            return answer(AddAgentUserResponse{row.id, row.unixUid, warning}, 201);
        }));
    server.route("PATCH", "agent/hosts/{id}/users/{userId}",
                 onHost(server, [&server](const Request& req, const Caller&, AgentHost& host) {
                     auto body = bodyOf<SetAgentUserStatusRequest>(req);
                     if (auto* bad = std::get_if<Response>(&body))
                         return *bad;
                     const QString status = std::get<SetAgentUserStatusRequest>(body).status;
                     // "pending" is a valid status for a row but cannot be set by this route; a
                     // row gets it only when it is created or through the helpers below.
                     if (status != "active" && status != "disabled")
                         return Response::error(400, "invalid_status",
                                                "status is active or disabled");
                     for (AgentUserRow& row : people(server).rows[host.id])
                         if (row.userId == req.param("userId")) {
                             row.status = status;
                             return Response::json(QJsonObject{{"ok", true}});
                         }
                     return Response::error(404, "agent_user_not_found", "no such mapping");
                 }));
    server.route("DELETE", "agent/hosts/{id}/users/{rowId}",
                 onHost(server, [&server](const Request& req, const Caller&, AgentHost& host) {
                     auto& rows = people(server).rows[host.id];
                     const auto removed = std::erase_if(
                         rows, [&](const AgentUserRow& r) { return r.id == req.param("rowId"); });
                     // The count from erase_if tells a real removal from an unknown row id, so
                     // deleting the same row twice gives 204 and then 404.
                     if (removed == 0)
                         return Response::error(404, "agent_user_not_found", "no such mapping");
                     return Response::empty(204);
                 }));
}

void registerInvitations(DevServer& server) {
    server.route("GET", "agent/hosts/{id}/invitations",
                 onHost(server, [&server](const Request&, const Caller&, AgentHost& host) {
                     QJsonArray list;
                     for (HostPeopleArea::Invitation& i : people(server).invitations)
                         if (i.hostId == host.id) {
                             // The flag is worked out afresh on each listing, because nothing else
                             // updates it as time passes. That is why the loop takes the
                             // invitations by non-const reference.
                             i.invitation.expired = i.expiresAt < DemoState::now();
                             list.append(i.invitation.toJson());
                         }
                     return Response::json(QJsonObject{{"invitations", list}});
                 }));
    server.route(
        "POST", "agent/hosts/{id}/invitations",
        onHost(server, [&server](const Request& req, const Caller& me, AgentHost& host) {
            auto body = bodyOf<SendAgentInvitationRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            const auto& r = std::get<SendAgentInvitationRequest>(body);
            if (!r.email.contains('@'))
                return Response::error(400, "invalid_email", "that is not an e-mail address");
            // Called without the root permission, so root is refused. The uid found now is stored
            // in the invitation and copied into the mapping on acceptance, with no second lookup.
            auto uid = unixUid(r.unixUsername);
            if (auto* refused = std::get_if<Response>(&uid))
                return *refused;
            const QDateTime expires = DemoState::now().addDays(7);
            HostPeopleArea::Invitation inv{
                AgentInvitation{newId("ai"), r.email, r.unixUsername, std::get<qint64>(uid), false,
                                isoDate(expires), personLabel(demo(server), me.userId)},
                host.id, newId("hinv"), expires};
            people(server).invitations.push_back(inv);
            const QString acceptUrl = "https://varnu.dev/agent/invitations/" + inv.token;
            // Mail to a reserved ".invalid" domain never goes out: the link is handed back
            // for the inviter to pass on.
            const bool sent = !r.email.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive);
            // The record is made only for mail that counts as sent. An address ending in
            // ".invalid", in upper or lower case, leaves no entry and answers with sent false; the
            // link is in the answer either way.
            if (sent)
                demo(server).sentEmails.push_back("host-invitation:" + r.email);
            return answer(SendAgentInvitationResponse{inv.invitation.id, r.email, r.unixUsername,
                                                      sent, acceptUrl},
                          201);
        }));
    server.route(
        "DELETE", "agent/hosts/{id}/invitations/{invitationId}",
        onHost(server, [&server](const Request& req, const Caller&, AgentHost& host) {
            // Host and id must both match, so an invitation cannot be withdrawn through the path
            // of another host; that gives 404 and removes nothing.
            const auto removed =
                std::erase_if(people(server).invitations, [&](const HostPeopleArea::Invitation& i) {
                    return i.hostId == host.id && i.invitation.id == req.param("invitationId");
                });
            if (removed == 0)
                return Response::error(404, "invitation_not_found", "no such invitation");
            return Response::empty(204);
        }));
    server.route(
        "GET", "agent/invitations/mine",
        signedInCaller(server, [&server](const Request&, const Caller& me) {
            QJsonArray list;
            for (const HostPeopleArea::Invitation& i : people(server).invitations) {
                // Letter case is ignored here and in the accept route. The two must agree, or a
                // listed invitation could be refused when its owner accepts it.
                if (i.invitation.email.compare(me.email, Qt::CaseInsensitive) != 0)
                    continue;
                // Removing a host leaves its invitations in this list, so the host may be gone.
                // Such an invitation is passed over, as there is no name to show for it.
                const AgentHost* host = demo(server).host(i.hostId);
                if (!host)
                    continue;
                list.append(IncomingInvitation{i.token, host->nickname.value_or(host->hostname),
                                               host->hostname, i.invitation.unixUsername,
                                               i.invitation.invitedBy, i.invitation.expiresAt}
                                .toJson());
            }
            return Response::json(QJsonObject{{"invitations", list}});
        }));
    server.route(
        "POST", "agent/invitations/{token}/accept",
        signedInCaller(server, [&server](const Request& req, const Caller& me) {
            auto& invitations = people(server).invitations;
            for (auto it = invitations.begin(); it != invitations.end(); ++it) {
                if (it->token != req.param("token"))
                    continue;
                // Ownership is tested before expiry, so somebody else's token gives 403 whether or
                // not it has run out.
                if (it->invitation.email.compare(me.email, Qt::CaseInsensitive) != 0)
                    return Response::error(403, "invitation_not_yours", "this is someone else's");
                // The comparison is strict: at the exact moment of expiry the invitation can still
                // be accepted, and a moment later it gives 410.
                if (it->expiresAt < DemoState::now())
                    return Response::error(410, "invitation_expired", "this invitation expired");
                const DemoUser* u = demo(server).user(me.userId);
                // The row is active at once, unlike one made by a join code, which starts as
                // pending.
                people(server).rows[it->hostId].push_back(
                    {newId("au"), me.userId, me.email, u ? u->displayName : std::nullopt,
                     it->invitation.unixUsername, it->invitation.unixUid, "active",
                     DemoState::now()});
                // Erasing makes the token work once; a second accept gives 404. It comes after the
                // row is built because that reads through the iterator, and the return right after
                // it keeps the loop from using an iterator that is no longer valid.
                invitations.erase(it);
                return Response::json(QJsonObject{{"ok", true}});
            }
            return Response::error(404, "invitation_not_found", "no such invitation");
        }));
}

// Leaving a host: the caller's mapping goes; workspaces on the host stop when its agent is
// online to hear it, else they are left running.
void registerLeave(DevServer& server) {
    server.route("POST", "agent/hosts/{id}/leave",
                 onHost(server, [&server](const Request&, const Caller& me, AgentHost& host) {
                     // A caller without a mapping is no error: nothing is removed and the
                     // workspaces are still counted.
                     std::erase_if(people(server).rows[host.id],
                                   [&me](const AgentUserRow& r) { return r.userId == me.userId; });
                     // The two counts start at zero and reachability is fixed before the loop, so
                     // only one of them can grow. With three live sessions on the host the answer
                     // is 3 stopped and 0 left when it is online, or 0 stopped and 3 left when it
                     // is not.
                     LeaveHostResponse out{0, 0, host.status == QLatin1String("online")};
                     for (Workspace& w : demo(server).workspaces) {
                         if (w.agentHostId != host.id || !sessionExists(w.status))
                             continue;
                         if (out.agentReachable) {
                             w.status = WorkspaceStatus::completed;
                             ++out.workspacesStopped;
                         } else {
                             ++out.workspacesLeftRunning;
                         }
                     }
                     return Response::json(out.toJson());
                 }));
}

void registerEnrolment(DevServer& server) {
    server.route(
        "POST", "agent/enrollment-token",
        signedInCaller(server, [&server](const Request&, const Caller& me) {
            const QString token = newId("enr");
            const QDateTime expires = DemoState::now().addSecs(kAgentTokenLifetimeSeconds);
            // The absent host id is what marks this as an enrolment token; redeemAgentToken
            // creates a host for it. The account is stored now because redeeming involves no
            // signed-in caller who could supply it.
            people(server).agentTokens.push_back({token, std::nullopt, me.accountId, expires});
            AgentTokenResponse out{
                token, expires, "varnu-agent enroll --token " + token,
                "curl -fsSL https://varnu.dev/install.sh | sh -s -- --token " + token};
            return answer(out, 201);
        }));
    server.route("POST", "agent/hosts/{id}/join-token",
                 onHost(server, [&server](const Request&, const Caller& me, AgentHost& host) {
                     const QString token = newId("join");
                     const QDateTime expires = DemoState::now().addSecs(kAgentTokenLifetimeSeconds);
                     people(server).agentTokens.push_back({token, host.id, me.accountId, expires});
                     // A join has no install command to offer, so the last field stays empty; the
                     // enrolment answer fills it.
                     AgentTokenResponse out{
                         token, expires, "varnu-agent join --host " + host.id + " --token " + token,
                         std::nullopt};
                     return answer(out, 201);
                 }));
    // Looks at a code without using it up. Expiry is not tested here: the answer carries the
    // expiry time, and it is the approve route that refuses an expired code.
    server.route("GET", "agent/device/peek",
                 signedInCaller(server, [&server](const Request& req, const Caller& me) {
                     const QString code = req.query.queryItemValue("code", QUrl::FullyDecoded);
                     for (const DeviceCode& c : people(server).deviceCodes) {
                         if (c.code != code)
                             continue;
                         if (c.used)
                             return Response::error(409, "device_code_used", "this code was used");
                         DeviceCodePeekResponse out{
                             c.hostname,     c.expiresAt, c.kind,
                             c.unixUsername, {},          DeviceCodeViewer{me.email, me.accountId}};
                         // The host named by a join code may have been removed since. The answer
                         // then goes out without joinHost.
                         if (c.joinHostId)
                             if (const AgentHost* h = demo(server).host(*c.joinHostId))
                                 out.joinHost = DeviceCodeJoinHost{h->id, h->hostname, h->nickname};
                         return answer(out);
                     }
                     return Response::error(404, "device_code_not_found", "no such code");
                 }));
    server.route(
        "POST", "agent/device/approve",
        signedInCaller(server, [&server](const Request& req, const Caller& me) {
            auto body = bodyOf<ApproveDeviceRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            // Spaces around a typed or pasted code are dropped. The comparison after that is
            // exact, so letter case and the hyphen matter.
            const QString code = std::get<ApproveDeviceRequest>(body).userCode.trimmed();
            DemoState& state = demo(server);
            for (DeviceCode& c : people(server).deviceCodes) {
                if (c.code != code)
                    continue;
                if (c.used)
                    return Response::error(409, "device_code_used", "this code was used");
                if (c.expiresAt < DemoState::now())
                    return Response::error(410, "device_code_expired", "this code expired");
                // Set before the two kinds part ways, so a join code and an enrolment code both
                // work only once.
                c.used = true;
                if (c.kind == DeviceCodeKind::join && c.joinHostId) {
                    const DemoUser* u = state.user(me.userId);
                    // A code without a UNIX user falls back to "demo". The lookup with at() throws
                    // for a name missing from unixUsers(), so a join code added to the seed must
                    // name an account from that table; the seeded one names "ci" and gives uid
                    // 1002.
                    people(server).rows[*c.joinHostId].push_back(
                        {newId("au"), me.userId, me.email, u ? u->displayName : std::nullopt,
                         c.unixUsername.value_or("demo"),
                         unixUsers().at(c.unixUsername.value_or("demo")), "pending",
                         DemoState::now()});
                    return answer(ApproveDeviceResponse{
                        true, {}, true, c.joinHostId, c.unixUsername, "pending", true});
                }
                AgentHost host;
                host.id = newId("h");
                host.hostname = c.hostname;
                host.status = QStringLiteral("online");
                host.lastSeenAt = DemoState::now();
                host.createdAt = DemoState::now();
                host.isOwner = true;
                state.hosts.push_back(host);
                // The host list does not hold the owning account, so it is recorded separately.
                // The mapping routes read it to decide who is a member; without it nobody in the
                // caller's account would be offered as a candidate.
                state.hostAccount[host.id] = me.accountId;
                return answer(
                    ApproveDeviceResponse{true, host.id, false, host.id, {}, "online", {}});
            }
            return Response::error(404, "device_code_not_found", "no such code");
        }));
}

}  // namespace

// Redeems a token as an agent would and returns the HTTP status: 201 done, 404 unknown, 409
// already used, 410 expired. The caller passes the time, which serves both for the expiry test and
// for the new host's dates.
int redeemAgentToken(DevServer& server, const QString& token, const QString& hostname,
                     const QDateTime& at) {
    for (HostPeopleArea::AgentToken& t : people(server).agentTokens) {
        if (t.token != token)
            continue;
        if (t.used)
            return 409;
        // The end is excluded here: a token minted at 12:00:00 is good until just before 12:15:00
        // and gives 410 at 12:15:00 itself. Invitations and device codes still pass at that exact
        // moment.
        if (!(at < t.expiresAt))
            return 410;
        t.used = true;
        // Only an enrolment token creates a host. For a join token the used mark is the whole
        // effect; the mapping row is added by joinHost, which has to be called separately.
        if (!t.joinHostId) {
            DemoState& state = demo(server);
            AgentHost host;
            host.id = newId("h");
            host.hostname = hostname;
            host.status = QStringLiteral("online");
            host.lastSeenAt = at;
            host.createdAt = at;
            host.isOwner = true;
            state.hosts.push_back(host);
            state.hostAccount[host.id] = t.accountId;
        }
        return 201;
    }
    return 404;
}

// Adds a pending mapping directly, without a token or a code. An unknown user changes nothing and
// nothing is reported. A UNIX name missing from the table is accepted with a fixed uid, where
// unixUid would refuse it.
void joinHost(DevServer& server, const QString& hostId, const QString& userId,
              const QString& unixUsername) {
    const DemoUser* u = demo(server).user(userId);
    if (!u)
        return;
    const auto known = unixUsers().find(unixUsername);
    people(server).rows[hostId].push_back(
        {newId("au"), u->id, u->email, u->displayName, unixUsername,
         known == unixUsers().end() ? 4242 : known->second, "pending", DemoState::now()});
}

// Adds many made-up people to one host, after any rows already there. The ids depend only on the
// index, so a second call for the same host repeats them.
void seedHostPeople(DevServer& server, const QString& hostId, int count) {
    std::vector<AgentUserRow>& rows = people(server).rows[hostId];
    // The clamp matters because a negative count turned into size_t would ask for an enormous
    // reservation. The loop below then does nothing for zero or less.
    rows.reserve(rows.size() + std::size_t(std::max(0, count)));
    const QDateTime now = DemoState::now();
    for (int i = 0; i < count; ++i) {
        AgentUserRow row;
        row.id = QStringLiteral("au_seed_%1").arg(i);
        row.userId = QStringLiteral("u_seed_%1").arg(i);
        row.email = QStringLiteral("person%1@example.dev").arg(i);
        // Every fifth person, starting with 0, has no display name, so clients also meet rows with
        // only an e-mail address.
        if (i % 5)
            row.displayName = QStringLiteral("Host Person %1").arg(i);
        row.unixUsername = QStringLiteral("user%1").arg(i);
        row.unixUid = 20000 + i;
        // The first match wins: 0, 9 and 18 are pending, 13 and 26 are disabled, and 117, which
        // divides by both 9 and 13, is pending.
        row.status = i % 9 == 0    ? QStringLiteral("pending")
                     : i % 13 == 0 ? QStringLiteral("disabled")
                                   : QStringLiteral("active");
        // One hour further back for each index, starting again after 2000: person 1 dates from an
        // hour ago, person 1999 from 1999 hours ago, and person 2000 from now, like person 0.
        row.createdAt = now.addSecs(-3600LL * (i % 2000));
        rows.push_back(row);
    }
}

// Finds the person by row id, not by user id. The status is stored as given, so this can also set
// "pending"; an unknown row id changes nothing.
void setHostPersonStatus(DevServer& server, const QString& hostId, const QString& rowId,
                         const QString& status) {
    for (AgentUserRow& row : people(server).rows[hostId])
        if (row.id == rowId)
            row.status = status;
}

// Only registers the handlers; the demo people are seeded when one of them, or a helper above,
// first calls people(). The handlers hold a reference to the server, so it must outlive its
// routes.
void registerHostPeopleRoutes(DevServer& server) {
    registerMappings(server);
    registerInvitations(server);
    registerEnrolment(server);
    registerLeave(server);
}

}  // namespace varnu::dev
