// Read-only shares of a workspace's conversation, and notification subscriptions.
#include <QJsonArray>
#include <QJsonObject>
#include <QWebSocket>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/HostKeys.h"
#include "devserver/LongListSeed.h"
#include "devserver/Routes.h"
#include "devserver/ShareAccess.h"
#include "devserver/TranscriptWatchArea.h"
#include "devserver/WorkspaceAttention.h"
#include "wire/WireNotifications.h"
#include "wire/WireTranscriptShares.h"

namespace varnu::dev {

namespace {

// The state shared by all routes here, to be reached through shares() so that the demo shares are
// in place. Revoked and ended shares stay in the vector with their new status, so whoever reads it
// has to filter by status.
struct ShareArea {
    bool seeded = false;
    std::vector<TranscriptShare> shares;
    std::map<QString, std::vector<NotificationSub>> subs;  // by user id
};

// Who owns a workspace: the owner of its host (the demo user owns the dev box).
QString ownerOf(DevServer& server, const Workspace& w) {
    // An unknown host, or one whose isOwner is unset or false, falls to "u_ada". The owner checks
    // of the share routes and of watchRefusal all rest on this choice.
    const AgentHost* host = demo(server).host(w.agentHostId);
    return host && host->isOwner.value_or(false) ? QString(DemoState::kDemoUserId)
                                                 : QStringLiteral("u_ada");
}

TranscriptSharePerson personOf(DevServer& server, const QString& userId) {
    const DemoUser* u = demo(server).user(userId);
    // An unknown user still yields a person with the id filled in, so later comparisons of viewer
    // or grantor ids keep working.
    if (!u)
        return {userId, {}, {}};
    return {u->id, u->email, u->displayName};
}

// A new share starts as pending with a fresh id, and the seeds overwrite these where they need
// fixed values. The workspace facts and the blocked reason are left to present().
TranscriptShare makeShare(DevServer& server, const Workspace& w, const QString& from,
                          const QString& to, const QString& scope) {
    TranscriptShare s;
    s.id = newId("ts");
    s.workspaceId = w.id;
    s.status = QStringLiteral("pending");
    s.scope = scope;
    s.createdAt = DemoState::now();
    s.grantedBy = personOf(server, from);
    s.viewer = personOf(server, to);
    return s;
}

ShareArea& shares(DevServer& server) {
    ShareArea& area = server.area<ShareArea>();
    if (area.seeded)
        return area;
    // Seeding happens once per server, so a demo share that was revoked does not come back. A demo
    // workspace missing at the first call is skipped for good.
    area.seeded = true;
    DemoState& state = demo(server);
    // One share in each direction: this one waits for the demo user to accept it, and the next one
    // was granted by the demo user and is already accepted.
    if (const Workspace* fix = state.workspace("w_fix")) {
        TranscriptShare in = makeShare(server, *fix, "u_ada", DemoState::kDemoUserId, "whole");
        in.id = QStringLiteral("ts_incoming");
        area.shares.push_back(in);
    }
    if (const Workspace* main = state.workspace(DemoState::kDemoWorkspaceId)) {
        TranscriptShare out = makeShare(server, *main, DemoState::kDemoUserId, "u_ada", "from_now");
        out.id = QStringLiteral("ts_outgoing");
        out.status = QStringLiteral("accepted");
        out.acceptedAt = DemoState::now();
        area.shares.push_back(out);
    }
    return area;
}

// The share as a reader sees it now: the workspace's facts and why it cannot be read.
TranscriptShare present(DevServer& server, TranscriptShare s) {
    // The share came in by value, so what is filled in here goes into the answer and not into the
    // stored share. When the workspace has been deleted, the share goes out without its facts.
    const Workspace* w = demo(server).workspace(s.workspaceId);
    if (!w)
        return s;
    s.workspace = SharedConversationFacts{w->name, w->cliAgent, w->status, w->agentHostId};
    // A fingerprint is given only when the workspace is encrypted and its host has an X25519 key;
    // otherwise the field keeps what the share already had.
    if (w->e2eEnabled && hostHasX25519(server, w->agentHostId))
        s.hostKeyFingerprint = hostKeys(server, w->agentHostId).fingerprint;
    // Cleared first so that the reason depends on the present state alone. Pending wins over a
    // dead session: a pending share of an ended session says "pending", and once accepted it says
    // "session_not_live".
    s.blockedReason.reset();
    if (s.status == "pending")
        s.blockedReason = QStringLiteral("pending");
    else if (!sessionExists(w->status))
        s.blockedReason = QStringLiteral("session_not_live");
    return s;
}

// The filter sees the stored share, before present() adds anything, so it must not depend on the
// workspace facts or the blocked reason.
Response shareList(DevServer& server, const std::function<bool(const TranscriptShare&)>& keep) {
    QJsonArray list;
    for (const TranscriptShare& s : shares(server).shares)
        if (keep(s))
            list.append(present(server, s).toJson());
    return Response::json(QJsonObject{{"shares", list}});
}

}  // namespace

void seedSharedWithMe(DevServer& server, int count) {
    ShareArea& area = shares(server);
    const Workspace* fix = demo(server).workspace("w_fix");
    if (!fix)
        return;
    // The count must not be negative, as the cast would turn it into an enormous size.
    area.shares.reserve(area.shares.size() + std::size_t(count));
    // Scopes alternate and every third share stays pending: 0 is from_now and pending, 1 whole and
    // accepted, 2 from_now and accepted, 3 whole and pending. The ids restart at ts_seed_0 on each
    // call, so a second call would repeat them.
    for (int i = 0; i < count; ++i) {
        TranscriptShare in =
            makeShare(server, *fix, "u_ada", DemoState::kDemoUserId, i % 2 ? "whole" : "from_now");
        in.id = QStringLiteral("ts_seed_%1").arg(i);
        if (i % 3) {
            in.status = QStringLiteral("accepted");
            in.acceptedAt = DemoState::now();
        }
        area.shares.push_back(in);
    }
}

namespace {

void registerShares(DevServer& server) {
    server.route("GET", "me/transcript-shares",
                 signedInCaller(server, [&server](const Request&, const Caller& me) {
                     // Revoked and ended shares drop out of the list, while accepted ones whose
                     // session is over stay in it with a blocked reason.
                     return shareList(server, [&](const TranscriptShare& s) {
                         return s.viewer && s.viewer->id == me.userId &&
                                (s.status == "pending" || s.status == "accepted");
                     });
                 }));
    server.route(
        "GET", "workspaces/{id}/transcript-shares",
        onWorkspace(server, [&server](const Request&, const Caller& me, const Workspace& w) {
            // The code here is "not_owner", but the grant route below says "not_workspace_owner"
            // for the same condition; a client has to know both.
            if (ownerOf(server, w) != me.userId)
                return Response::error(403, "not_owner", "only the owner sees the readers");
            const QString id = w.id;
            return shareList(server, [&](const TranscriptShare& s) {
                return s.workspaceId == id && (s.status == "pending" || s.status == "accepted");
            });
        }));
    // Every refusal a grant can meet, with the codes the client words.
    server.route(
        "POST", "workspaces/{id}/transcript-shares",
        onWorkspace(server, [&server](const Request& req, const Caller& me, const Workspace& w) {
            if (ownerOf(server, w) != me.userId)
                return Response::error(403, "not_workspace_owner", "only the owner can share");
            // bodyOf gives either the parsed request or a finished error response, which is passed
            // on as it is. The std::get below is valid only after this test.
            auto body = bodyOf<GrantTranscriptShareRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            const auto& r = std::get<GrantTranscriptShareRequest>(body);
            const QString email = r.email.trimmed();
            // The address needs no more than an "@" here, because the lookup by e-mail further
            // down decides whether it belongs to anyone.
            if (!transcriptShareScopeFromRaw(r.scope) || !email.contains(u'@'))
                return Response::error(400, "invalid_body", "an address and a scope, please");
            if (w.cliAgent != u"claude-code")
                return Response::error(400, "cli_without_transcript",
                                       "this agent keeps no transcript");
            // Agents before build 100 keep no transcript a reader can follow.
            if (const AgentHost* host = demo(server).host(w.agentHostId);
                host && host->agentBuild && *host->agentBuild < 100)
                return Response::error(409, "agent_too_old",
                                       "The agent on " + host->hostname +
                                           " must be updated before its conversations can be "
                                           "shared.");
            const DemoUser* reader = demo(server).userByEmail(email);
            if (!reader)
                return Response::error(404, "viewer_not_found", "nobody has that address");
            if (reader->id == me.userId)
                return Response::error(400, "viewer_is_owner", "that is you");
            // Only pending and accepted shares block a new grant. After a revocation the same
            // reader can be invited again and gets a new share with its own id, which has to be
            // accepted afresh.
            for (const TranscriptShare& s : shares(server).shares)
                if (s.workspaceId == w.id && s.viewer && s.viewer->id == reader->id &&
                    (s.status == "pending" || s.status == "accepted"))
                    return Response::error(409, "already_shared", "they can read it already");
            TranscriptShare s = makeShare(server, w, me.userId, reader->id, r.scope);
            shares(server).shares.push_back(s);
            return Response::json(QJsonObject{{"share", present(server, s).toJson()}}, 201);
        }));
    server.route("POST", "transcript-shares/{id}/accept",
                 signedInCaller(server, [&server](const Request& req, const Caller& me) {
                     // Iterates by reference because the accepted status must land in the stored
                     // share. Somebody else's share is passed over, so it ends in the same 404 as
                     // an id that does not exist.
                     for (TranscriptShare& s : shares(server).shares) {
                         if (s.id != req.param("id") || !s.viewer || s.viewer->id != me.userId)
                             continue;
                         // An accepted share passes as well, so accepting twice succeeds and keeps
                         // the first acceptedAt. A revoked or ended one cannot be brought back
                         // this way.
                         if (s.status != "pending" && s.status != "accepted")
                             return Response::error(409, "share_over", "share is " + s.status);
                         s.status = QStringLiteral("accepted");
                         if (!s.acceptedAt)
                             s.acceptedAt = DemoState::now();
                         return Response::json(QJsonObject{{"share", present(server, s).toJson()}});
                     }
                     return Response::error(404, "not_found", "no such share");
                 }));
    server.route(
        "DELETE", "transcript-shares/{id}",
        signedInCaller(server, [&server](const Request& req, const Caller& me) {
            for (TranscriptShare& s : shares(server).shares) {
                if (s.id != req.param("id"))
                    continue;
                const bool grantor = s.grantedBy && s.grantedBy->id == me.userId;
                const bool reader = s.viewer && s.viewer->id == me.userId;
                // A caller on neither side of the share gets the 404 below, which does not reveal
                // that the id exists.
                if (!grantor && !reader)
                    break;
                // The status records who stopped it: "revoked" by the grantor, "ended" by the
                // reader, who can also turn down a pending invitation this way. It doubles as the
                // close reason for the sockets, sent with 4404, a code from the range the
                // WebSocket standard leaves to applications.
                s.status = grantor ? QStringLiteral("revoked") : QStringLiteral("ended");
                // The reader stops at once: every watch socket of theirs on it closes.
                if (s.viewer)
                    for (const TranscriptWatchArea::Reader& r :
                         server.area<TranscriptWatchArea>().readers)
                        if (r.ws && r.userId == s.viewer->id && r.workspaceId == s.workspaceId)
                            r.ws->close(QWebSocketProtocol::CloseCode(4404), s.status);
                return Response::empty(204);
            }
            return Response::error(404, "not_found", "no such share");
        }));
}

void registerNotificationSubs(DevServer& server) {
    server.route("GET", "me/notification-subs",
                 signedInCaller(server, [&server](const Request&, const Caller& me) {
                     QJsonArray subs;
                     for (const NotificationSub& s : shares(server).subs[me.userId])
                         subs.append(s.toJson());
                     return Response::json(QJsonObject{{"subs", subs}});
                 }));
    server.route(
        "PUT", "workspaces/{id}/notification-subs/me",
        onWorkspace(server, [&server](const Request& req, const Caller& me, const Workspace& w) {
            auto body = bodyOf<NotificationSubRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            const auto& r = std::get<NotificationSubRequest>(body);
            const auto channel = parseWireEnum<NotificationChannel>(r.channel);
            // Two failures end here: text that does not parse, and a channel that parses to the
            // enum's unknown value.
            if (!channel || *channel == NotificationChannel::unknown)
                return Response::error(400, "invalid_channel", "channel is web or push");
            if (*channel == NotificationChannel::push && !r.userPushTokenId)
                return Response::error(400, "push_token_required", "push needs a token");
            // A reference into the map, created empty for a user's first subscription, so the
            // push_back below changes the stored list.
            auto& mine = shares(server).subs[me.userId];
            for (NotificationSub& s : mine)
                if (s.workspaceId == w.id && s.channel == *channel) {
                    // A user has at most one subscription per workspace and channel through this
                    // route. A repeated PUT keeps its id and replaces the token, and one without a
                    // token clears it.
                    s.userPushTokenId = r.userPushTokenId;
                    return answer(s);
                }
            NotificationSub s{newId("sub"), w.id, *channel, r.userPushTokenId, DemoState::now()};
            mine.push_back(s);
            return answer(s);
        }));
    server.route(
        "DELETE", "workspaces/{id}/notification-subs/me",
        onWorkspace(server, [&server](const Request& req, const Caller& me, const Workspace& w) {
            auto body = bodyOf<NotificationSubRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            // An unreadable channel is not refused here as it is in PUT: it matches nothing, and
            // the answer is still 204. Deleting a subscription that does not exist succeeds the
            // same way.
            const auto channel =
                parseWireEnum<NotificationChannel>(std::get<NotificationSubRequest>(body).channel);
            const QString id = w.id;
            std::erase_if(shares(server).subs[me.userId], [&](const NotificationSub& s) {
                return s.workspaceId == id && channel && s.channel == *channel;
            });
            return Response::empty(204);
        }));
}

}  // namespace

// Returning nothing means the user may read. The share's scope and whether the session is still
// live play no part in this answer.
std::optional<QString> watchRefusal(DevServer& server, const QString& userId,
                                    const QString& workspaceId) {
    const Workspace* w = demo(server).workspace(workspaceId);
    if (!w)
        return QStringLiteral("not_found");
    if (ownerOf(server, *w) == userId)
        return std::nullopt;
    std::optional<QString> refusal = QStringLiteral("not_found");
    for (const TranscriptShare& s : shares(server).shares) {
        if (s.workspaceId != workspaceId || !s.viewer || s.viewer->id != userId)
            continue;
        if (s.status == "accepted")
            return std::nullopt;
        // The search goes on after a pending share, since a later accepted one wins. With
        // ts_incoming pending and ts_seed_1 accepted on the same workspace, the demo user is let
        // in.
        if (s.status == "pending")
            refusal = QStringLiteral("pending");
    }
    return refusal;
}

void registerShareRoutes(DevServer& server) {
    registerShares(server);
    registerNotificationSubs(server);
}

// Joins the subscriptions of all users and channels, so a workspace with several appears once.
// Subscriptions that name no workspace are left out.
QSet<QString> subscribedWorkspaces(DevServer& server) {
    QSet<QString> ids;
    for (const auto& perUser : shares(server).subs)
        for (const NotificationSub& s : perUser.second)
            if (s.workspaceId)
                ids.insert(*s.workspaceId);
    return ids;
}

}  // namespace varnu::dev
