/*
 * Walks the new-workspace sheet through its states inside a real shell window and saves a picture
 * at each stop. A local development server supplies the data, and a first client signs in so that
 * the services can boot from the stored session. The model is then filled in directly, while the
 * folder picker is opened on top of the sheet. Each picture waits for the loads it depends on,
 * because a half-loaded form would make the result vary from run to run.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "design/ui/SheetHost.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "features/new_workspace/CLIFlagCatalogue.h"
#include "features/new_workspace/ui/NewWorkspaceFolderPicker.h"
#include "features/new_workspace/ui/NewWorkspaceSheet.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/GalleryFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

// The new-workspace sheet, its CLI options panel and its folder picker, in light and dark,
// written under "new-workspace-gallery" beside the test binary to be looked at.
class NewWorkspaceGallery : public test::GalleryFixture {
protected:
    NewWorkspaceGallery() : GalleryFixture(QStringLiteral("new-workspace-gallery")) {}
};

TEST_P(NewWorkspaceGallery, SheetOptionsAndPicker) {
    dev::DevServer server;
    // Port 0 lets the system choose a free one; a result of 0 means the server is not listening.
    ASSERT_NE(server.listen(0), 0);
    Endpoints::setApiBaseForTesting(QUrl(server.baseUrl()));
    test::ManualClock clock;
    QTemporaryDir dir;
    QSettings settings(dir.filePath("d.ini"), QSettings::IniFormat);
    MemorySecretStore secrets;
    {
        // This client exists only to leave a session in secrets, which boot() below picks up from
        // the same store.
        APIClient first(secrets, SystemClock::shared());
        test::runTask(first.logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
    }
    AppServices services(AppServices::System{settings, clock, secrets});
    test::runTask(services.model().boot());
    WorkspaceListView shell(services.makeShellScope());
    shell.resize(1200, 860);
    shell.show();
    shell.openNewWorkspace();
    auto* sheet = qobject_cast<NewWorkspaceSheet*>(shell.newWorkspaceSheet()->card());
    ASSERT_NE(sheet, nullptr);
    // The host's encryption capability arrives from the server after the sheet opens, so the first
    // picture waits for it.
    ASSERT_TRUE(test::spinUntil(
        [sheet] { return sheet->model().hostE2ECapable().contains(dev::DemoState::kDemoHostId); }));
    save(*sheet, "sheet", {"New workspace", "Agent", "Source", "Nothing picked yet"});

    NewWorkspaceModel& model = sheet->model();
    model.pick(PickedFolder{"/home/demo/projects/varnu-demo", true, false, std::nullopt});
    model.setE2E(true);
    model.setCliAgent(CLIAgent::cursor);
    model.setShowCLIOptions(true);
    // The first flag is given a value and the second is only switched on, so this needs at least
    // two entries in the catalogue for this agent.
    const auto& flags = CLIFlagCatalogue::flags(CLIAgent::cursor);
    model.setFlagOn(flags[0], true);
    model.setFlagValue(flags[0], "sonnet-4.5");
    model.setFlagOn(flags[1], true);
    model.setRawArgs("--max-turns 30");
    // Waits for an answer of either kind: the optional is empty until it is known whether a key is
    // saved.
    ASSERT_TRUE(test::spinUntil([&model] { return model.cursorKeySaved().has_value(); }));
    QCoreApplication::processEvents();
    auto* form = sheet->findChild<QScrollArea*>("newWorkspaceForm");
    // The options have just made the form taller. Resizing its content first brings the scroll
    // range up to date, so that the maximum really is the bottom.
    form->widget()->adjustSize();
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
    save(*sheet, "sheet-cli-options", {"Extra flags", "Cursor key"});

    sheet->browse();
    ASSERT_NE(sheet->picker(), nullptr);
    auto* picker = sheet->picker();
    // The picker starts without a folder, so wait for its listing before opening the new-folder
    // panel.
    ASSERT_TRUE(test::spinUntil(
        [picker] { return picker->model().current().has_value() && !picker->model().busy(); }));
    picker->findChild<QAbstractButton*>("newFolderToggle")->click();
    QCoreApplication::processEvents();
    save(*picker, "folder-picker", {"Use this folder", "Create"});
    save(shell, "window-with-picker");
}

// The parameter is the appearance, false for light and true for dark, and it also names the test
// run.
INSTANTIATE_TEST_SUITE_P(Appearance, NewWorkspaceGallery, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace varnu
