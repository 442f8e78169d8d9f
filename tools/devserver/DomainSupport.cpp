/*
 * Answers what a route must know before its own work: who is calling, whether they may see a host
 * or workspace, and what a stored record says. The lookups read the server's demo state afresh on
 * each call and cache nothing. A failed lookup comes back as nullptr, nullopt, false or a ready
 * Response, so the caller has to test the result first.
 */
#include "devserver/DomainSupport.h"

#include <QJsonObject>
#include <QRandomGenerator>

#include "devserver/Sandbox.h"

namespace varnu::dev {

std::variant<Caller, Response> callerOf(DevServer& server, const Request& req) {
    const std::optional<QString> userId = authenticatedUser(server, req);
    // A token can name a user whose record is gone; both cases end in the same 401.
    const DemoUser* user = userId ? demo(server).user(*userId) : nullptr;
    if (!user)
        return unauthenticated();
    return Caller{user->id, user->email, user->currentAccountId.value_or(QString())};
}

bool hostVisible(DevServer& server, const Caller& caller, const QString& hostId) {
    return demo(server).canSeeHost(caller.userId, hostId);
}

Response hostNotFound() {
    return Response::error(404, "host_not_found", "no such host");
}

bool hostExists(DevServer& server, const QString& hostId) {
    return demo(server).host(hostId) != nullptr;
}

std::optional<WorkspaceFacts> workspaceFacts(DevServer& server, const QString& workspaceId) {
    const Workspace* w = demo(server).workspace(workspaceId);
    if (!w)
        return std::nullopt;
    return WorkspaceFacts{w->id,      w->name, w->agentHostId, w->path, wireEnumRaw(w->status),
                          w->cliAgent};
}

Workspace* visibleWorkspace(DevServer& server, const Caller& caller, const QString& workspaceId) {
    Workspace* w = demo(server).workspace(workspaceId);
    // A hidden workspace and a missing one both give nullptr, so onWorkspace answers 404 for
    // either.
    if (!w || !demo(server).canSeeHost(caller.userId, w->agentHostId))
        return nullptr;
    return w;
}

QString isoDate(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// Eight random bytes become sixteen hex digits, so "acc" gives a 20-character id.
QString newId(const QString& prefix) {
    quint32 words[2];
    QRandomGenerator::global()->fillRange(words);
    return prefix + QLatin1Char('_') +
           QString::fromLatin1(
               QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

QStringList HostAreaState::rootsOf(const QString& hostId) const {
    return browseRoots.value(hostId, QStringList{Sandbox::sharedRoot()});
}

std::optional<QString> stringField(const QJsonObject& body, const QString& key) {
    const QJsonValue v = body.value(key);
    // A number or null counts as absent, but "" passes.
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

}  // namespace varnu::dev
