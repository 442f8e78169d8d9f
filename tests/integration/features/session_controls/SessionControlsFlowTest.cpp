// Session commands end to end: the controls model over the real client against the
// devserver, from the request to the reloaded list.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "features/session_controls/SessionCommandCalls.h"
#include "features/session_controls/SessionControlsModel.h"
#include "integration/wire/DomainFixture.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

namespace varnu {
namespace {

using test::spinUntil;
using C = SessionCommand;
using O = SessionCommandOrigin;

// What the window would hold, in small. Tests read their sessions from here, so an expectation
// about a row is one about the server's last answer, not about what the model believes.
struct Lists {
    QList<Workspace> workspaces;
    QList<AgentHost> hosts;
    int reloads = 0;

    // Null for an id that isn't listed, which is how the tests check that a row is gone. The
    // pointer goes into the list, so it is good only until the next reload assigns a new one.
    const Workspace* workspace(const QString& id) const {
        for (const Workspace& w : workspaces)
            if (w.id == id)
                return &w;
        return nullptr;
    }
    // Copies the row and adds its host when one with the same agentHostId is listed; otherwise the
    // host stays empty. An unknown id is recorded as a failure and a default Workspace stands in,
    // so the null pointer is never followed.
    SessionContext context(const QString& id) const {
        const Workspace* w = workspace(id);
        EXPECT_TRUE(w) << id.toStdString();
        SessionContext c{w ? *w : Workspace{}, std::nullopt};
        for (const AgentHost& h : hosts)
            if (h.id == c.workspace.agentHostId)
                c.host = h;
        return c;
    }
};

// What the application's reload does, in small: both lists again.
QCoro::Task<> reloadLists(APIClient* api, Lists* lists) {
    QCoro::Task<WorkspaceListResponse> workspaces =
        api->get<WorkspaceListResponse>(Endpoints::url(QStringLiteral("workspaces")));
    lists->workspaces = (co_await std::move(workspaces)).workspaces;
    QCoro::Task<AgentHostsResponse> hosts =
        api->get<AgentHostsResponse>(Endpoints::url(QStringLiteral("agent/hosts")));
    lists->hosts = (co_await std::move(hosts)).hosts;
    // Counted last, once both lists are stored: a count of 1 means one whole reload.
    ++lists->reloads;
}

class SessionControlsFlowTest : public test::DomainFixture {
protected:
    void SetUp() override {
        DomainFixture::SetUp();
        test::runTask(reloadLists(client.get(), &lists));
        // The first load only gives the tests rows to start from. With the count back at 0, it
        // covers just the reloads the model asks for.
        lists.reloads = 0;
        model = std::make_unique<SessionControlsModel>(
            std::make_shared<APISessionCommandCalls>(*client), clock);
        model->setOnNeedsReload([this] { return reloadLists(client.get(), &lists); });
        model->setOnWorkspaceReplaced([this](const Workspace& w) { replacedBy = w.id; });
    }
    // The model goes before the base fixture is torn down, because its calls are built on the
    // client and its callbacks use this fixture.
    void TearDown() override {
        model.reset();
        DomainFixture::TearDown();
    }

    // Waits until the command (and its reload) are over.
    void finish() {
        // A timeout fails the test but returns only from finish(), so the caller's remaining lines
        // still run.
        ASSERT_TRUE(spinUntil([&] { return !model->phase().isRunning(); }));
    }
    QString noticeText() const { return model->notice() ? model->notice()->text : QString(); }

    Lists lists;
    std::unique_ptr<SessionControlsModel> model;
    QString replacedBy;
};

TEST_F(SessionControlsFlowTest, ResumeARecoveredSession) {
    const SessionContext failed = lists.context("w_nav_failed");
    ASSERT_EQ(failed.workspace.status, WorkspaceStatus::failed);
    // Resume is sent by the request itself: no confirmation is left waiting and confirm() is never
    // called, unlike the delete, kill, stop and restart below.
    model->request(C::resume, failed, true, O::sidebar);
    EXPECT_EQ(model->confirmation(), std::nullopt);
    finish();

    // The reload came after it: look the resume up.
    bool sawBody = false;
    for (const dev::Request& r : server->requests())
        if (r.path == "workspaces/w_nav_failed/resume") {
            EXPECT_EQ(QJsonDocument::fromJson(r.body).object(),
                      (QJsonObject{{"terminalTheme", "dark"}}));
            // Without this flag the test would pass when no resume was sent at all, since the loop
            // would compare nothing.
            sawBody = true;
        }
    EXPECT_TRUE(sawBody);
    EXPECT_EQ(noticeText(), "Resumed. Same id, same folder — the terminal reattaches on its own.");
    EXPECT_TRUE(model->outcome("w_nav_failed", O::sidebar));
    EXPECT_EQ(lists.reloads, 1);
    ASSERT_TRUE(lists.workspace("w_nav_failed"));
    // Read from the reloaded list, so it was the server that moved the session from failed to
    // running.
    EXPECT_EQ(lists.workspace("w_nav_failed")->status, WorkspaceStatus::running);
}

// Here request() only prepares a confirmation, and confirm() given that same confirmation starts
// the command.
TEST_F(SessionControlsFlowTest, DeleteAndKillRemoveTheRow) {
    // A plain delete of a finished session.
    model->request(C::del, lists.context("w_nav_done"), false, O::pane);
    ASSERT_TRUE(model->confirmation());
    model->confirm(*model->confirmation(), false, false);
    finish();
    EXPECT_EQ(noticeText(), "Deleted.");
    EXPECT_TRUE(lists.workspace("w_nav_done") == nullptr);
    // The row must be gone from the server's own state too, not just from the list.
    EXPECT_EQ(demoState().workspace("w_nav_done"), nullptr);

    // A kill of a live worktree session that keeps its files: both flags, in key order.
    model->request(C::kill, lists.context("w_nav_quiet"), false, O::sidebar);
    ASSERT_TRUE(model->confirmation());
    ASSERT_TRUE(model->confirmation()->keepFiles);
    // The true is the choice to keep the files, and it becomes keepFiles=true in the query checked
    // below.
    model->confirm(*model->confirmation(), true, false);
    finish();
    bool sawKill = false;
    for (const dev::Request& r : server->requests())
        if (r.method == "DELETE" && r.path == "workspaces/w_nav_quiet") {
            EXPECT_EQ(r.query.toString(), "force=true&keepFiles=true");
            EXPECT_TRUE(r.body.isEmpty());
            sawKill = true;
        }
    EXPECT_TRUE(sawKill);
    EXPECT_EQ(noticeText(),
              "Removed from Varnu. The directory on studio.lan was left exactly as it was.");
    EXPECT_TRUE(lists.workspace("w_nav_quiet") == nullptr);
}

// Three commands in a row on one model, each begun after finish() has seen the last one and its
// reload end. The order matters: the stop leaves w_nav_live discarded, and the restart starts from
// that.
TEST_F(SessionControlsFlowTest, StopRestartAndARefusal) {
    model->request(C::terminate, lists.context("w_nav_live"), false, O::pane);
    model->confirm(*model->confirmation(), false, false);
    finish();
    EXPECT_TRUE(noticeText().startsWith("Stop sent."));
    EXPECT_EQ(lists.workspace("w_nav_live")->status, WorkspaceStatus::discarded);

    // The stopped session can be restarted as a new workspace; the old id is gone.
    model->request(C::restart, lists.context("w_nav_live"), false, O::pane);
    model->confirm(*model->confirmation(), false, false);
    finish();
    EXPECT_EQ(noticeText(), "Restarted as a new workspace.");
    // Set only by the model's replaced callback. The new id must then be found in the reloaded
    // list, and the old one not.
    ASSERT_FALSE(replacedBy.isEmpty());
    EXPECT_TRUE(lists.workspace(replacedBy));
    EXPECT_TRUE(lists.workspace("w_nav_live") == nullptr);

    // The control plane refuses a plain delete of a live session with its own words.
    SessionContext stale = lists.context("w_demo");
    // Only this copy changes. The server still has the session live, so the refusal has to come
    // from there.
    stale.workspace.status = WorkspaceStatus::completed;  // the window's list is out of date
    model->request(C::del, stale, false, O::pane);
    model->confirm(*model->confirmation(), false, false);
    finish();
    EXPECT_EQ(noticeText(),
              "This session is still live, so a plain delete is refused. Use Kill to stop it and "
              "remove it in one step.");
    EXPECT_EQ(model->notice()->tone, Tone::failed);
    EXPECT_TRUE(lists.workspace("w_demo"));
}

TEST_F(SessionControlsFlowTest, AcknowledgeClearsAttention) {
    const Workspace* attention = lists.workspace("w_fix");
    ASSERT_TRUE(attention && attention->needsAttention);
    test::runTask(model->acknowledgeOnOpen(*attention));
    // Still the last request once the task is done, so no list reload follows an acknowledgement.
    // That is why the cleared flag is looked up in the server's state below and not in the lists.
    EXPECT_EQ(lastLine(), "POST workspaces/w_fix/ack-attention");
    EXPECT_EQ(lastRequest().body, "{}");
    EXPECT_FALSE(demoState().workspace("w_fix")->needsAttention);
}

}  // namespace
}  // namespace varnu
