// The upload sheet tells the person that git ignores the uploads folder: the simulated
// host keeps that promise, so the diff beside the terminal never lists an upload.
#include <gtest/gtest.h>

#include "devserver/DemoState.h"
#include "devserver/UploadArea.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"
#include "wire/WireDiff.h"

namespace varnu {
namespace {

class UploadsStayOutOfTheDiffTest : public test::SignedInFixture {};

TEST_F(UploadsStayOutOfTheDiffTest, AnUploadedFileIsNotAChangeOfTheWorktree) {
    bootServices();
    const QString id = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);
    const WorkspaceDiffResponse before = test::runTask(workspaceDiff(services->api(), id));
    for (const QString& name : {QStringLiteral("notes.txt"), QStringLiteral("notes.txt")}) {
        const dev::UploadArea::Stored stored =
            server->area<dev::UploadArea>().store(*server, id, name, "hello\n");
        ASSERT_FALSE(stored.error) << stored.error->toStdString();
    }
    const WorkspaceDiffResponse after = test::runTask(workspaceDiff(services->api(), id));
    for (const ChangedFile& file : after.changedFiles)
        EXPECT_FALSE(file.path.contains(".varnu")) << file.path.toStdString();
    EXPECT_EQ(after.changedFiles.size(), before.changedFiles.size());
}

}  // namespace
}  // namespace varnu
