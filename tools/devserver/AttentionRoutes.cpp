// Workspaces whose agents need the person, on a test's say-so or on a slow timer.
#include <QJsonObject>
#include <QTimer>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/Routes.h"
#include "devserver/WorkspaceAttention.h"

namespace varnu::dev {

bool setWorkspaceAttention(DevServer& server, const QString& workspaceId, WorkspaceStatus status,
                           bool needsAttention) {
    Workspace* w = demo(server).workspace(workspaceId);
    if (!w)
        return false;
    w->status = status;
    w->needsAttention = needsAttention;
    w->lastActivity = DemoState::now();
    // A session that finished or failed is over on its host too: its terminal closes, as
    // the agent's does, rather than going on taking commands under an ended workspace.
    if (isTerminal(status))
        endAgentSession(server, *w);
    return true;
}

QTimer* startAttentionCycle(DevServer& server, std::chrono::milliseconds every) {
    // Each step moves one workspace on: waiting for input, then done, then failed, then
    // running again; the next step takes the next workspace.
    struct Step {
        WorkspaceStatus status;
        bool needsAttention;
    };
    static constexpr Step kSteps[] = {{WorkspaceStatus::awaitingInput, true},
                                      {WorkspaceStatus::completed, true},
                                      {WorkspaceStatus::failed, true},
                                      {WorkspaceStatus::running, false}};
    auto* timer = new QTimer(&server);
    auto next = std::make_shared<std::size_t>(0);
    QObject::connect(timer, &QTimer::timeout, &server, [&server, next] {
        // With dozens of demo workspaces, one the person follows would otherwise wait half
        // an hour for its turn.
        const QSet<QString> followed = subscribedWorkspaces(server);
        QStringList ids;
        for (const Workspace& w : demo(server).workspaces)
            if (followed.contains(w.id))
                ids << w.id;
        if (ids.isEmpty())
            for (const Workspace& w : demo(server).workspaces)
                ids << w.id;
        if (ids.isEmpty())
            return;
        const std::size_t steps = std::size(kSteps);
        std::size_t turn = (*next)++;
        const QString& id = ids[qsizetype((turn / steps) % std::size_t(ids.size()))];
        // A step the workspace is already at changes nothing anyone is told about: the
        // next one does.
        if (const Workspace* w = demo(server).workspace(id);
            w && w->status == kSteps[turn % steps].status &&
            w->needsAttention == kSteps[turn % steps].needsAttention)
            turn = (*next)++;
        const Step step = kSteps[turn % steps];
        setWorkspaceAttention(server, id, step.status, step.needsAttention);
    });
    timer->start(every);
    return timer;
}

void registerAttentionRoutes(DevServer& server) {
    // Development only, and without sign-in so a script can drive it:
    //   curl -X POST "$VARNU_API/dev/workspaces/w_demo/attention"
    //        -d '{"status":"awaiting_input","needsAttention":true}'
    server.route("POST", "dev/workspaces/{id}/attention", [&server](const Request& req) {
        const QJsonObject body = req.object();
        const auto status = parseWireEnum<WorkspaceStatus>(body.value("status").toString());
        if (!status || *status == WorkspaceStatus::unknown)
            return Response::error(400, "invalid_status", "a workspace status");
        const bool needs = body.value("needsAttention").toBool(true);
        if (!setWorkspaceAttention(server, req.param("id"), *status, needs))
            return Response::error(404, "workspace_not_found", "no such workspace");
        return Response::json(QJsonObject{{"ok", true}});
    });
}

}  // namespace varnu::dev
