// The simulated hosts' life: agent updates that move through their phases as the host list
// is fetched, coding-agent scans that stay "scanning" for a few fetches, removing and
// disconnecting a host, and a development switch that takes a host offline or online.
#include <QJsonArray>
#include <QJsonObject>
#include <map>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/HostSimulation.h"
#include "devserver/Routes.h"
#include "wire/WireAgentHosts.h"

namespace varnu::dev {

namespace {

struct HostSimulationArea {
    struct Upgrade {
        qint64 target = 0;
        int listingsLeft = 0;  // host-list fetches until the new build reports in
    };
    std::map<QString, Upgrade> upgrades;
    std::map<QString, int> scansLeft;  // host id -> fetches that still answer "scanning"
};

HostSimulationArea& simulation(DevServer& server) {
    return server.area<HostSimulationArea>();
}

HostCLIsResponse scanOf(const AgentHost& host) {
    HostCLIsResponse out;
    out.scannedAt = DemoState::now();
    out.forUser = HostCLIUser{host.youAre ? host.youAre->username : QStringLiteral("demo"),
                              host.youAre ? host.youAre->uid : 1000};
    out.probeMs = 42;
    out.clis = {
        HostCLI{"claude-code", "claude", true, QStringLiteral("/usr/local/bin/claude"), "path",
                true, true},
        HostCLI{"codex", "codex", true, QStringLiteral("/home/demo/.local/bin/codex"), "vendor",
                false, true},
        HostCLI{"gemini", "gemini", false, std::nullopt, "not-found", false, false},
    };
    out.searchedIn = {QStringLiteral("/usr/local/bin"), QStringLiteral("/home/demo/.local/bin")};
    return out;
}

}  // namespace

void startHostUpgrade(DevServer& server, const QString& hostId, qint64 target) {
    simulation(server).upgrades[hostId] = {target, 2};
}

void advanceHostSimulation(DevServer& server) {
    auto& upgrades = simulation(server).upgrades;
    for (auto it = upgrades.begin(); it != upgrades.end();) {
        AgentHost* host = demo(server).host(it->first);
        if (!host) {
            it = upgrades.erase(it);
            continue;
        }
        if (--it->second.listingsLeft > 0) {
            host->lastUpgradePhase = QStringLiteral("installing");
            ++it;
            continue;
        }
        host->agentBuild = it->second.target;
        host->updateAvailable = false;
        host->lastUpgradePhase = QStringLiteral("done");
        host->lastUpgradeAt = DemoState::now();
        it = upgrades.erase(it);
    }
}

void setHostStatus(DevServer& server, const QString& hostId, const QString& status) {
    if (AgentHost* host = demo(server).host(hostId)) {
        host->status = status;
        if (status == QLatin1String("online"))
            host->lastSeenAt = DemoState::now();
    }
}

void registerHostActionRoutes(DevServer& server) {
    server.route("GET", "agent/hosts/{id}/clis",
                 onHost(server, [&server](const Request& req, const Caller&, AgentHost& host) {
                     if (host.status != QLatin1String("online"))
                         return Response::error(409, "agent_not_connected",
                                                "the agent is not connected");
                     auto& left = simulation(server).scansLeft;
                     if (req.query.queryItemValue("refresh") == QLatin1String("1") ||
                         !left.contains(host.id))
                         left[host.id] = 2;
                     HostCLIsResponse out = scanOf(host);
                     if (left[host.id] > 0) {
                         --left[host.id];
                         out.scanning = true;
                     }
                     return Response::json(out.toJson());
                 }));
    server.route("DELETE", "agent/hosts/{id}",
                 onHost(server, [&server](const Request&, const Caller&, AgentHost& host) {
                     DemoState& state = demo(server);
                     const QString id = host.id;
                     std::erase_if(state.hosts, [&id](const AgentHost& h) { return h.id == id; });
                     state.hostAccount.erase(id);
                     simulation(server).upgrades.erase(id);
                     return Response::empty(204);
                 }));
    server.route("POST", "agent/hosts/{id}/revoke",
                 onHost(server, [](const Request&, const Caller&, AgentHost& host) {
                     host.status = QStringLiteral("offline");
                     return Response::json(QJsonObject{{"ok", true}});
                 }));
    // Development only, and without sign-in so a script can drive it: takes a simulated host
    // offline or brings it back, as a machine that sleeps or loses its network would.
    //   curl -X POST "$VARNU_API/dev/hosts/h_demo/status" -d '{"status":"offline"}'
    server.route("POST", "dev/hosts/{id}/status", [&server](const Request& req) {
        const QString status = req.object().value("status").toString();
        if (status != QLatin1String("online") && status != QLatin1String("offline"))
            return Response::error(400, "invalid_status", "online or offline");
        if (!demo(server).host(req.param("id")))
            return hostNotFound();
        setHostStatus(server, req.param("id"), status);
        return Response::json(QJsonObject{{"ok", true}});
    });
}

}  // namespace varnu::dev
