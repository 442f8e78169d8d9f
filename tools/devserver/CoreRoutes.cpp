// The signed-in user's own calls, the workspace and host lists and orphan sessions.
#include <QJsonObject>
#include <algorithm>

#include "devserver/DemoState.h"
#include "devserver/DomainSupport.h"
#include "devserver/HostSimulation.h"
#include "devserver/Routes.h"

namespace varnu::dev {

namespace {

Response ok() {
    return Response::json(QJsonObject{{"ok", true}});
}

}  // namespace

// The wrapped handlers get the stored user by reference, so assigning to `user` changes the state
// directly and no save step follows.
void registerCoreRoutes(DevServer& server) {
    server.route("GET", "me", signedInUser(server, [&server](const Request&, DemoUser& user) {
                     return jsonOf(demo(server).me(user.id));
                 }));

    server.route("PATCH", "me", signedInUser(server, [&server](const Request& req, DemoUser& user) {
                     const auto body = bodyAs<UpdateMeRequest>(req);
                     if (!body)
                         return invalidBody();
                     // A field missing from the request keeps its present value; only those sent
                     // are written.
                     if (body->displayName)
                         user.displayName = *body->displayName;
                     if (body->terminalTheme)
                         user.terminalTheme = body->terminalTheme;
                     // Built after the changes, so the client gets the profile as it now stands
                     // and need not ask again.
                     return jsonOf(demo(server).me(user.id));
                 }));

    server.route("POST", "me/current-account",
                 signedInUser(server, [&server](const Request& req, DemoUser& user) {
                     const auto body = bodyAs<SwitchAccountRequest>(req);
                     if (!body)
                         return invalidBody();
                     // Membership is checked before the switch because the current account decides
                     // which hosts and workspaces the person sees, through canSeeHost.
                     if (!demo(server).roleOf(user.id, body->accountId))
                         return Response::error(403, "not_a_member",
                                                "You're not a member of that organisation.");
                     user.currentAccountId = body->accountId;
                     return ok();
                 }));

    server.route(
        "POST", "me/profile", signedInUser(server, [](const Request& req, DemoUser& user) {
            const auto body = bodyAs<CompleteProfileRequest>(req);
            // Names made of blanks alone are refused. The trimming serves this test only: the
            // names are stored as they were sent.
            if (!body || body->firstName.trimmed().isEmpty() || body->lastName.trimmed().isEmpty())
                return invalidBody();
            if (!body->acceptTos || !body->acceptPrivacy)
                return Response::error(400, "invalid_body", "Both policies must be accepted.");
            // Nothing is written until both checks have passed, so a refused call leaves the
            // profile untouched and still incomplete.
            user.firstName = body->firstName;
            user.lastName = body->lastName;
            user.companyName = body->companyName;
            user.jobRole = body->jobRole;
            user.profileComplete = true;
            return ok();
        }));

    server.route("POST", "me/password",
                 signedInUser(server, [](const Request& req, DemoUser& user) {
                     const auto body = bodyAs<ChangePasswordRequest>(req);
                     if (!body)
                         return invalidBody();
                     // The current password is checked first, so a wrong one answers 401 even when
                     // the new one is also too short.
                     if (body->currentPassword != user.password)
                         return Response::error(401, "invalid_current_password",
                                                "The current password is wrong.");
                     if (body->newPassword.size() < 12)
                         return Response::error(400, "invalid_body", "Use at least 12 characters.");
                     // Only the password changes here. Sessions already open go on, and ending
                     // them takes a separate call to revoke the others.
                     user.password = body->newPassword;
                     return ok();
                 }));

    server.route(
        "POST", "me/delete-account",
        signedInUser(server, [&server](const Request& req, DemoUser& user) {
            const auto body = bodyAs<DeleteAccountRequest>(req);
            // The comparison is exact, so "delete" in small letters is refused as well.
            if (!body || body->confirm != QLatin1String("DELETE"))
                return Response::error(400, "confirmation_required", "Type DELETE to confirm.");
            DemoState& state = demo(server);
            const QString id = user.id;  // `user` dies with the erase below
            // An organisation the person owns that others still belong to keeps them.
            for (const DemoMembership& own : state.memberships) {
                // All owned organisations are looked at before anything is erased, so a refusal
                // leaves the account whole. Organisations where the person is only a member or an
                // admin don't stand in the way.
                if (own.userId != id || own.role != QLatin1String("owner"))
                    continue;
                const auto members = std::count_if(
                    state.memberships.begin(), state.memberships.end(),
                    [&](const DemoMembership& m) { return m.accountId == own.accountId; });
                // The count includes the owner, so 1 means nobody else is left. With the seeded
                // data the demo user owns an organisation that Ada belongs to as well: members is
                // 2, and the answer is 409.
                if (members < 2)
                    continue;
                const DemoAccount* account = state.account(own.accountId);
                QJsonObject refusal{{"error", "owned_team_has_members"},
                                    {"detail", "an organisation you own has other members"},
                                    {"memberCount", qint64(members)}};
                if (account)
                    refusal.insert("accountName", account->name);
                return Response::json(refusal, 409);
            }
            // Sessions and memberships go along with the user, so no token or role is left for an
            // id that no longer exists. The lambdas compare with the copied `id`, because the last
            // erase destroys the user itself.
            std::erase_if(state.sessions, [&](const DemoSession& s) { return s.userId == id; });
            std::erase_if(state.memberships,
                          [&](const DemoMembership& m) { return m.userId == id; });
            std::erase_if(state.users, [&](const DemoUser& u) { return u.id == id; });
            return ok();
        }));

    server.route("POST", "me/sessions/revoke-others",
                 signedInUser(server, [&server](const Request& req, DemoUser& user) {
                     const auto body = bodyAs<RevokeOtherSessionsRequest>(req);
                     if (!body)
                         return invalidBody();
                     DemoState& state = demo(server);
                     DemoSession* current = state.sessionForAccessToken(req.bearer());
                     // A token named in the body wins; otherwise the session making this call is
                     // kept. The text is copied now because the erase below moves sessions about,
                     // after which `current` must not be used.
                     const QString kept = body->keepRefreshToken.value_or(
                         current ? current->refreshToken : QString());
                     const QString id = user.id;
                     std::erase_if(state.sessions, [&](const DemoSession& s) {
                         // Both conditions are needed: without the user id, everyone else would be
                         // signed out too.
                         return s.userId == id && s.refreshToken != kept;
                     });
                     // The kept session gets a fresh access token (valid for an hour).
                     for (DemoSession& s : state.sessions) {
                         if (s.refreshToken != kept)
                             continue;
                         // The access token used for this very call stops working here if it
                         // belongs to the kept session, so the client has to take the new one from
                         // the answer. The refresh token stays as it was.
                         s.accessToken = DemoState::newToken("at_");
                         s.accessExpiresAt = DemoState::now().addSecs(3600);
                         return jsonOf(RevokeOtherSessionsResponse{s.accessToken});
                     }
                     // No session had the kept token, so all of the user's sessions are gone and
                     // there is no new token to hand out.
                     return jsonOf(RevokeOtherSessionsResponse{});
                 }));

    server.route("GET", "me/cursor-api-key",
                 signedInUser(server, [](const Request&, DemoUser& user) {
                     CursorApiKeyStatus status;
                     status.set = user.cursorApiKey.has_value();
                     // The client is shown the last four characters to recognise the key by: one
                     // ending in "x7f2" gives "x7f2".
                     if (user.cursorApiKey)
                         status.hint = user.cursorApiKey->right(4);
                     return jsonOf(status);
                 }));
    server.route("PUT", "me/cursor-api-key",
                 signedInUser(server, [](const Request& req, DemoUser& user) {
                     const auto body = bodyAs<SetCursorApiKeyRequest>(req);
                     // A blank key is refused rather than taken as a removal; removing it is what
                     // the DELETE call is for.
                     if (!body || body->apiKey.trimmed().isEmpty())
                         return invalidBody();
                     user.cursorApiKey = body->apiKey;
                     return ok();
                 }));
    server.route("DELETE", "me/cursor-api-key",
                 signedInUser(server, [](const Request&, DemoUser& user) {
                     // Clearing a key that was not set changes nothing and gets the same 204.
                     user.cursorApiKey.reset();
                     return Response::empty(204);
                 }));

    server.route("GET", "workspaces",
                 signedInUser(server, [&server](const Request&, DemoUser& user) {
                     // The list follows the user's current account: after a switch to another
                     // organisation the same call gives that one's workspaces.
                     const std::vector<Workspace> all = demo(server).workspacesFor(user.id);
                     return jsonOf(WorkspaceListResponse{QList<Workspace>(all.begin(), all.end())});
                 }));

    server.route(
        "GET", "agent/hosts", signedInUser(server, [&server](const Request&, DemoUser& user) {
            // Runs before the hosts are read, so that whatever it changes already shows in this
            // answer.
            advanceHostSimulation(server);
            const std::vector<AgentHost> hosts = demo(server).hostsFor(user.id);
            return jsonOf(AgentHostsResponse{QList<AgentHost>(hosts.begin(), hosts.end()), 121});
        }));

    server.route("GET", "agent/hosts/{id}/orphans",
                 signedInUser(server, [&server](const Request& req, DemoUser& user) {
                     DemoState& state = demo(server);
                     const QString hostId = req.param("id");
                     // A host that does not exist and one the user may not see get the same 404,
                     // so ids of other organisations' hosts can't be probed.
                     if (!state.canSeeHost(user.id, hostId))
                         return Response::error(404, "not_found", "No such host.");
                     const AgentHost* host = state.host(hostId);
                     OrphansResponse answer;
                     // An offline host is no error here: its orphans are still listed, with
                     // `connected` false to tell the client how to read them.
                     answer.connected = host && host->status == QLatin1String("online");
                     answer.orphans = state.orphans[hostId];
                     return jsonOf(answer);
                 }));

    server.route("POST", "agent/hosts/{id}/orphans/{workspaceId}/close",
                 signedInUser(server, [&server](const Request& req, DemoUser& user) {
                     DemoState& state = demo(server);
                     const QString hostId = req.param("id");
                     if (!state.canSeeHost(user.id, hostId))
                         return Response::error(404, "not_found", "No such host.");
                     const AgentHost* host = state.host(hostId);
                     // For an offline machine the request is accepted but not yet carried out: the
                     // second flag is false and the orphan stays in the list.
                     if (!host || host->status != QLatin1String("online"))
                         return jsonOf(CloseOrphanResponse{
                             true, false,
                             QStringLiteral("The machine is offline; the session stops when it "
                                            "reconnects.")});
                     // An id that matches no orphan removes nothing and still gets the success
                     // answer, so closing the same one twice does no harm.
                     std::erase_if(state.orphans[hostId], [&](const OrphanSession& o) {
                         return o.workspaceId == req.param("workspaceId");
                     });
                     return jsonOf(CloseOrphanResponse{true, true, std::nullopt});
                 }));
}

}  // namespace varnu::dev
