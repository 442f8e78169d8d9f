#include "devserver/DomainSupport.h"

#include <QJsonObject>

#include "devserver/Sandbox.h"

namespace varnu::dev {

std::variant<Caller, Response> callerOf(DevServer&, const Request& req) {
    if (req.bearer().isEmpty())
        return Response::error(401, "unauthorized", "sign in first");
    return Caller{"u_demo", "demo@varnu.dev", "acc_demo"};
}

bool hostExists(DevServer&, const QString& hostId) {
    return hostId == QLatin1String("h_demo");
}

std::optional<WorkspaceFacts> workspaceFacts(DevServer&, const QString& workspaceId) {
    if (workspaceId != QLatin1String("w_demo"))
        return std::nullopt;
    return WorkspaceFacts{"w_demo",  "demo",       "h_demo", Sandbox::demoProject(),
                          "running", "claude-code"};
}

QString isoDate(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODateWithMs);
}

QStringList HostAreaState::rootsOf(const QString& hostId) const {
    return browseRoots.value(hostId, QStringList{Sandbox::sharedRoot()});
}

std::optional<QString> stringField(const QJsonObject& body, const QString& key) {
    const QJsonValue v = body.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

}  // namespace varnu::dev
