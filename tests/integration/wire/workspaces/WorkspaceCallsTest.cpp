// The workspace-area calls against the devserver: recent folders, spawn, resume, restart,
// rename, the plain shell, the diff of the real worktree, uploads, shares and
// notification subscriptions.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "../DomainFixture.h"
#include "devserver/Sandbox.h"
#include "wire/WireDiff.h"
#include "wire/WireNotifications.h"
#include "wire/WireTranscriptShares.h"
#include "wire/WireUploads.h"
#include "wire/WireWorkspaceCommands.h"

namespace varnu {
namespace {

using test::runTask;

// The helpers let a test check both sides of a call: the request the fixture recorded last, and
// the sandbox folder on the local disk that the devserver works on.
class WorkspaceCallsTest : public test::DomainFixture {
protected:
    const QString ws = dev::DemoState::kDemoWorkspaceId;
    // An empty body and "{}" both parse to an empty object here, so a test that must tell them
    // apart looks at lastRequest().body instead.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(lastRequest().body).object(); }
    QString uploadsFolder() {
        return dev::sandbox(*server).localPath(
            dev::Sandbox::uploadsDir(dev::Sandbox::demoProject()));
    }
    // Writes straight to the uploads folder, without an upload call. The file is closed when f
    // goes out of scope, so its contents are on disk before the next request. A failed ASSERT_TRUE
    // leaves only this helper, and the calling test runs on.
    void putUpload(const QString& name) {
        QDir().mkpath(uploadsFolder());
        QFile f(uploadsFolder() + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("payload");
    }
};

TEST_F(WorkspaceCallsTest, SpawnResumeRestartRenameAndShell) {
    const auto recent = runTask(recentProjects(*client));
    ASSERT_FALSE(recent.empty());
    // The id joins host and path with "::", so the same path on two hosts gives two different ids.
    EXPECT_EQ(recent[0].id(), recent[0].agentHostId + "::" + recent[0].path);

    SpawnWorkspaceRequest spawn;
    spawn.repositoryId = "repo_demo";
    spawn.cliAgent = "codex";
    spawn.e2e = false;
    const Workspace made = runTask(spawnWorkspace(*client, spawn));
    EXPECT_EQ(made.cliAgent, "codex");
    EXPECT_EQ(made.path, dev::Sandbox::demoProject());
    // Comparing the whole key list makes any extra field fail, even a null one, and shows that e2e
    // is sent although it is false.
    QStringList keys = lastBody().keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"cliAgent", "e2e", "repositoryId"}));
    // Only the repository changes from the request that just worked, so the error can be put down
    // to the unknown id.
    spawn.repositoryId = "repo_nope";
    EXPECT_EQ(failure(spawnWorkspace(*client, spawn)).code, "repository_not_found");

    runTask(resumeWorkspace(*client, made.id, RespawnRequest{"dark"}));
    EXPECT_EQ(lastBody(), (QJsonObject{{"terminalTheme", "dark"}}));
    // A restart answers with a workspace under a new id, so the rename below must use restarted.id
    // and not made.id.
    const Workspace restarted = runTask(restartWorkspace(*client, made.id, RespawnRequest{}));
    EXPECT_NE(restarted.id, made.id);
    // Checks the raw bytes: a request without a theme still carries an empty JSON object, which
    // lastBody() could not tell from no body.
    EXPECT_EQ(lastRequest().body, "{}");

    // The surrounding spaces must survive both the request and the devserver's stored state, so
    // nothing on the way may trim the name.
    const PatchWorkspaceResponse renamed =
        runTask(renameWorkspace(*client, restarted.id, "  new  "));
    EXPECT_TRUE(renamed.ok);
    EXPECT_EQ(lastBody(), (QJsonObject{{"name", "  new  "}}));
    EXPECT_EQ(demoState().workspace(restarted.id)->name, "  new  ");

    EXPECT_TRUE(runTask(spawnShell(*client, ws)).ok);
    EXPECT_TRUE(lastRequest().body.isEmpty());
    // This refusal arrives as a normal response with ok false, while the unknown workspace below
    // is an error with status 404.
    EXPECT_FALSE(runTask(spawnShell(*client, "w_failed")).ok);
    EXPECT_EQ(failure(renameWorkspace(*client, "w_nope", "x")).status, 404);
}

TEST_F(WorkspaceCallsTest, DiffComesFromTheRealWorktree) {
    const WorkspaceDiffResponse diff = runTask(workspaceDiff(*client, ws));
    EXPECT_EQ(diff.workspaceId, ws);
    // Keyed by path, so the order of changedFiles does not matter. A path missing from the diff
    // reads as an empty label and fails its comparison.
    std::map<QString, QString> labels;
    for (const ChangedFile& f : diff.changedFiles)
        labels[f.path] = f.statusLabel();
    EXPECT_EQ(labels["README.md"], "modified");
    EXPECT_EQ(labels["old.txt"], "deleted");
    EXPECT_EQ(labels["notes.txt"], "untracked");
    // The leading "+" asks for an added line in the diff text, not just the words somewhere in it.
    EXPECT_TRUE(diff.diff.contains("+Now with notes.")) << diff.diff.toStdString();
    EXPECT_TRUE(diff.diff.contains("+remember the milk"));
    EXPECT_FALSE(diff.truncated);
}

TEST_F(WorkspaceCallsTest, UploadsAreListedAndDeletedByOneSegmentName) {
    putUpload("report.pdf");
    // The space in this name checks that it survives the trip through the request path. The other
    // file stays behind as a witness for the refused deletes.
    putUpload("a b.txt");
    const WorkspaceUploadsListing listing = runTask(workspaceUploads(*client, ws));
    EXPECT_EQ(listing.relDir, dev::Sandbox::uploadsRelDir());
    ASSERT_EQ(listing.entries.size(), 2u);
    runTask(deleteUpload(*client, ws, "a b.txt"));
    EXPECT_FALSE(QFileInfo::exists(uploadsFolder() + "/a b.txt"));
    // Deleting is not idempotent: the second delete of the same name finds nothing and answers
    // 404.
    EXPECT_EQ(failure(deleteUpload(*client, ws, "a b.txt")).status, 404);

    // A name can never reach outside the uploads folder: "/" stays inside the segment and
    // the devserver refuses it; "." and ".." are not sent at all.
    const QString readme =
        dev::sandbox(*server).localPath(dev::Sandbox::demoProject()) + "/README.md";
    // What one bad name must lead to. Status 0 marks an error raised without any HTTP answer, as
    // for "..", while 400 comes from the devserver.
    struct Case {
        const char* name;
        int status;
        const char* code;
    };
    for (const Case& c :
         {Case{"../../README.md", 400, "invalid_name"},
          Case{"../uploads/report.pdf", 400, "invalid_name"}, Case{"..", 0, "invalid_request"},
          Case{".", 0, "invalid_request"}, Case{"", 0, "invalid_request"}}) {
        // The cases share the same checks, so the trace tells which name failed.
        SCOPED_TRACE(c.name);
        const APIError e = failure(deleteUpload(*client, ws, c.name));
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.code, c.code);
    }
    // An error alone would not prove that nothing was removed, so the files themselves are checked
    // after all the refusals.
    EXPECT_TRUE(QFileInfo::exists(readme));
    EXPECT_TRUE(QFileInfo::exists(uploadsFolder() + "/report.pdf"));
}

TEST_F(WorkspaceCallsTest, SharesAreListedAcceptedGrantedAndEnded) {
    std::vector<TranscriptShare> mine = runTask(myTranscriptShares(*client));
    // Stops the test here if the list is empty, since the lines below index its first entry.
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].status, "pending");
    EXPECT_FALSE(mine[0].blockLabel().has_value());  // "pending" never blocks
    EXPECT_FALSE(mine[0].isOpenable());
    EXPECT_EQ(mine[0].sharedByLabel(), "Ada Admin");

    const TranscriptShare accepted = runTask(acceptTranscriptShare(*client, mine[0].id));
    EXPECT_EQ(accepted.status, "accepted");
    EXPECT_TRUE(accepted.isOpenable());
    EXPECT_TRUE(lastRequest().body.isEmpty());

    // The other direction: who can read this workspace, rather than what is shared with the
    // signed-in user.
    const auto readers = runTask(transcriptShares(*client, ws));
    ASSERT_EQ(readers.size(), 1u);
    EXPECT_EQ(readers[0].viewer->email, "ada@varnu.dev");
    EXPECT_EQ(failure(transcriptShares(*client, "w_failed")).status, 403);

    // This address already appears among the readers above, so a second grant is refused and the
    // successful one below needs a new address.
    EXPECT_EQ(failure(grantTranscriptShare(*client, ws, {"ada@varnu.dev", "whole"})).code,
              "already_shared");
    const TranscriptShare granted =
        runTask(grantTranscriptShare(*client, ws, {"new@varnu.dev", "whole"}));
    EXPECT_EQ(granted.scope, "whole");
    EXPECT_EQ(granted.title(), demoState().workspace(ws)->name);
    // The list held one reader, the grant made it two, and ending that grant must bring it back to
    // one.
    runTask(endTranscriptShare(*client, granted.id));
    EXPECT_EQ(runTask(transcriptShares(*client, ws)).size(), 1u);

    // The scripted answer has an id and no other share fields, so it must surface as a decoding
    // error and not as a half-filled share.
    answerNext("POST", "transcript-shares/{id}/accept", R"({"id":"x"})");
    EXPECT_EQ(failure(acceptTranscriptShare(*client, "x")).code, "decode_failed");
}

TEST_F(WorkspaceCallsTest, NotificationSubscriptionsRoundTrip) {
    // Starting from an empty list ties the single entry found later to the subscribe call.
    EXPECT_TRUE(runTask(myNotificationSubs(*client)).empty());
    // The default request stands for the web channel, and the body check below shows that the
    // channel is still sent explicitly.
    const NotificationSub sub =
        runTask(subscribeToWorkspaceNotifications(*client, ws, NotificationSubRequest{}));
    EXPECT_EQ(sub.channel, NotificationChannel::web);
    EXPECT_EQ(sub.workspaceId, ws);
    EXPECT_EQ(lastLine(), "PUT workspaces/" + ws + "/notification-subs/me");
    EXPECT_EQ(lastBody(), (QJsonObject{{"channel", "web"}}));
    EXPECT_EQ(runTask(myNotificationSubs(*client)).size(), 1u);

    runTask(unsubscribeFromWorkspaceNotifications(*client, ws, NotificationSubRequest{}));
    EXPECT_EQ(lastLine(), "DELETE workspaces/" + ws + "/notification-subs/me");
    EXPECT_EQ(lastBody(), (QJsonObject{{"channel", "web"}}));  // a DELETE with a JSON body
    EXPECT_EQ(lastRequest().headers.value("content-type"), "application/json");
    EXPECT_TRUE(runTask(myNotificationSubs(*client)).empty());

    // The scripted subscription lacks the workspaceId that the real answer carried, and the call
    // must fail instead of returning it incomplete.
    answerNext("PUT", "workspaces/{id}/notification-subs/me",
               R"({"sub":{"id":"s","channel":"web"}})");
    EXPECT_EQ(
        failure(subscribeToWorkspaceNotifications(*client, ws, NotificationSubRequest{})).code,
        "decode_failed");
    EXPECT_EQ(
        failure(subscribeToWorkspaceNotifications(*client, ws, NotificationSubRequest{"sms", {}}))
            .code,
        "invalid_channel");
}

}  // namespace
}  // namespace varnu
