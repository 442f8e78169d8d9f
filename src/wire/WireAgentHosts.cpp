#include "wire/WireAgentHosts.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/Iso8601.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

HostCapabilities HostCapabilities::fromJson(const JsonReader& r) {
    return {r.optional<QString>("os"), r.optional<QString>("arch"),
            r.optional<QString>("agentVersion"), r.optional<bool>("managedUnixUsers")};
}
QJsonObject HostCapabilities::toJson() const {
    return JsonWriter()
        .setIfPresent("os", os)
        .setIfPresent("arch", arch)
        .setIfPresent("agentVersion", agentVersion)
        .setIfPresent("managedUnixUsers", managedUnixUsers)
        .object();
}

YouAre YouAre::fromJson(const JsonReader& r) {
    return {r.required<QString>("username"), r.required<qint64>("uid"),
            r.required<QString>("status")};
}
QJsonObject YouAre::toJson() const {
    return JsonWriter().set("username", username).set("uid", uid).set("status", status).object();
}

AgentHost AgentHost::fromJson(const JsonReader& r) {
    AgentHost h;
    h.id = r.required<QString>("id");
    h.hostname = r.value<QString>("hostname", h.hostname);
    h.nickname = r.optional<QString>("nickname");
    h.status = r.value<QString>("status", h.status);
    h.lastSeenAt = r.optional<QDateTime>("lastSeenAt");
    h.capabilities = r.optional<HostCapabilities>("capabilities");
    h.createdAt = r.optional<QDateTime>("createdAt");
    h.agentBuild = r.optional<qint64>("agentBuild");
    h.updateAvailable = r.optional<bool>("updateAvailable");
    h.unsupported = r.optional<bool>("unsupported");
    h.minSupportedBuild = r.optional<qint64>("minSupportedBuild");
    h.lastUpgradePhase = r.optional<QString>("lastUpgradePhase");
    h.lastUpgradeError = r.optional<QString>("lastUpgradeError");
    h.lastUpgradeAt = r.optional<QDateTime>("lastUpgradeAt");
    h.pendingUpgradeAt = r.optional<QDateTime>("pendingUpgradeAt");
    h.pendingUpgradeReason = r.optional<QString>("pendingUpgradeReason");
    h.isOwner = r.optional<bool>("isOwner");
    h.ownerName = r.optional<QString>("ownerName");
    h.youAre = r.optional<YouAre>("youAre");
    h.pendingUsers = r.value<qint64>("pendingUsers", 0);
    return h;
}

QJsonObject AgentHost::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("hostname", hostname)
        .setIfPresent("nickname", nickname)
        .set("status", status)
        .setIfPresent("lastSeenAt", lastSeenAt)
        .setIfPresent("capabilities", capabilities)
        .setIfPresent("createdAt", createdAt)
        .setIfPresent("agentBuild", agentBuild)
        .setIfPresent("updateAvailable", updateAvailable)
        .setIfPresent("unsupported", unsupported)
        .setIfPresent("minSupportedBuild", minSupportedBuild)
        .setIfPresent("lastUpgradePhase", lastUpgradePhase)
        .setIfPresent("lastUpgradeError", lastUpgradeError)
        .setIfPresent("lastUpgradeAt", lastUpgradeAt)
        .setIfPresent("pendingUpgradeAt", pendingUpgradeAt)
        .setIfPresent("pendingUpgradeReason", pendingUpgradeReason)
        .setIfPresent("isOwner", isOwner)
        .setIfPresent("ownerName", ownerName)
        .setIfPresent("youAre", youAre)
        .set("pendingUsers", pendingUsers)
        .object();
}

AgentHostsResponse AgentHostsResponse::fromJson(const JsonReader& r) {
    return {r.required<QList<AgentHost>>("hosts"), r.optional<qint64>("latestAgentBuild")};
}
QJsonObject AgentHostsResponse::toJson() const {
    return JsonWriter()
        .set("hosts", hosts)
        .setIfPresent("latestAgentBuild", latestAgentBuild)
        .object();
}

HostCLIUser HostCLIUser::fromJson(const JsonReader& r) {
    return {r.required<QString>("username"), r.required<qint64>("uid")};
}
QJsonObject HostCLIUser::toJson() const {
    return JsonWriter().set("username", username).set("uid", uid).object();
}

HostCLI HostCLI::fromJson(const JsonReader& r) {
    HostCLI c;
    c.id = r.required<QString>("id");
    c.binary = r.value<QString>("binary", c.id);
    c.found = r.value<bool>("found", false);
    c.path = r.optional<QString>("path");
    c.source = r.value<QString>("source", c.source);
    c.onPath = r.value<bool>("onPath", false);
    c.spawnable = r.value<bool>("spawnable", false);
    return c;
}
QJsonObject HostCLI::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("binary", binary)
        .set("found", found)
        .setIfPresent("path", path)
        .set("source", source)
        .set("onPath", onPath)
        .set("spawnable", spawnable)
        .object();
}
QString HostCLI::displayName() const {
    if (const auto agent = parseWireEnum<CLIAgent>(id))
        if (const auto name = cliAgentDisplayName(*agent))
            return *name;
    return id;
}

HostCLIsResponse HostCLIsResponse::fromJson(const JsonReader& r) {
    HostCLIsResponse h;
    // Milliseconds since 1970 as a number, not an ISO-8601 text.
    if (const std::optional<double> ms = r.optional<double>("scannedAt"); ms && *ms > 0) {
        const std::optional<qint64> whole = checkedInt64(*ms);
        if (!whole || *whole > Iso8601::kLatestMsecs)
            r.fail("scannedAt", QStringLiteral("expected milliseconds since 1970 before the year "
                                               "10000, found a number out of range"));
        // Under a millisecond is "never scanned", as zero is: the answer writes back as 0.
        if (*whole > 0)
            h.scannedAt = QDateTime::fromMSecsSinceEpoch(*whole, Qt::UTC);
    }
    h.forUser = r.optional<HostCLIUser>("forUser");
    h.stale = r.value<bool>("stale", false);
    h.scanning = r.value<bool>("scanning", false);
    h.probeMs = r.value<qint64>("probeMs", 0);
    h.probeError = r.optional<QString>("probeError");
    h.clis = r.value<std::vector<HostCLI>>("clis", {});
    h.searchedIn = r.value<std::vector<QString>>("searchedIn", {});
    return h;
}
QJsonObject HostCLIsResponse::toJson() const {
    JsonWriter w;
    if (scannedAt)
        w.set("scannedAt", qint64(scannedAt->toMSecsSinceEpoch()));
    return w.setIfPresent("forUser", forUser)
        .set("stale", stale)
        .set("scanning", scanning)
        .set("probeMs", probeMs)
        .setIfPresent("probeError", probeError)
        .set("clis", clis)
        .set("searchedIn", searchedIn)
        .object();
}

QCoro::Task<AgentHostsResponse> fetchAgentHosts(APIClient& api, WorkerRunner decoder) {
    return api.getOnWorker<AgentHostsResponse>(Endpoints::url(QStringLiteral("agent/hosts")),
                                               std::move(decoder));
}

}  // namespace varnu
