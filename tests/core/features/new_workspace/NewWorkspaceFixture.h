#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "features/new_workspace/NewWorkspaceModel.h"
#include "support/FakeNewWorkspaceCalls.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"

namespace varnu::test {

inline AgentHost nwHost(QString id, QString name, QString status = "online",
                        std::optional<QString> youAre = QStringLiteral("active")) {
    AgentHost h;
    h.id = std::move(id);
    h.hostname = std::move(name);
    h.status = std::move(status);
    if (youAre)
        h.youAre = YouAre{QStringLiteral("dev"), 1000, *youAre};
    return h;
}

inline Repository nwRepository(QString id, QString hostId, QString path, bool git) {
    Repository r;
    r.id = std::move(id);
    r.name = QStringLiteral("repo");
    r.path = std::move(path);
    r.agentHost.id = std::move(hostId);
    if (git)
        r.defaultBranch = QStringLiteral("main");
    return r;
}

// A model over a fake control plane whose calls answer a second later on a manual clock.
class NewWorkspaceFixture : public ::testing::Test {
protected:
    NewWorkspaceFixture()
        : calls(std::make_shared<FakeNewWorkspaceCalls>(clock)),
          model(std::make_unique<NewWorkspaceModel>(calls)) {}

    // Lets every call in flight, and those they start, answer.
    void settle() { clock.advance(std::chrono::seconds(60)); }

    void syncHosts(QList<AgentHost> hosts, QList<Workspace> workspaces = {}) {
        model->sync(hosts, workspaces, std::nullopt);
    }

    // One online host "h1" with a picked plain folder: the form may be submitted.
    void readyToSubmit(const QString& path = "/home/dev/app", bool git = false) {
        syncHosts({nwHost("h1", "devbox")});
        model->pick(PickedFolder{path, git, false, std::nullopt});
    }

    void submit(bool isDark = true, std::optional<QString> pinned = std::nullopt) {
        auto done = startTask(model->submit(isDark, std::move(pinned)));
        settle();
        ASSERT_TRUE(done->done);
    }

    ManualClock clock;
    std::shared_ptr<FakeNewWorkspaceCalls> calls;
    std::unique_ptr<NewWorkspaceModel> model;
};

}  // namespace varnu::test
