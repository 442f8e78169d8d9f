#pragma once

#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "devserver/DemoState.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu::test {

// The development control plane with the demo person signed in, as after an earlier start of
// the app: a first client signed in and left its session in the keyring, so the app built by
// `makeServices` starts signed in without a sign-in screen.
class SignedInFixture : public DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        Endpoints::setApiBaseForTesting(base());
        settings = std::make_unique<QSettings>(dir.filePath("d.ini"), QSettings::IniFormat);
        APIClient first(secrets, SystemClock::shared());
        runTask(first.logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
        whileSignedIn(first);
    }
    void TearDown() override {
        shell.reset();
        services.reset();
        DevServerFixture::TearDown();
    }

    // Runs with the first client still signed in, for set-up the server must hold first.
    virtual void whileSignedIn(APIClient& /*first*/) {}

    // The app's long-lived objects on the stored session; their waits go through `waitsOn`.
    void makeServices(Clock& waitsOn) {
        services = std::make_unique<AppServices>(AppServices::System{*settings, waitsOn, secrets});
    }
    void makeServices() { makeServices(clock); }
    // The same, booted: the person, the organisations and the workspaces loaded.
    void bootServices() {
        makeServices();
        runTask(services->model().boot());
    }
    // The signed-in shell, shown at `size`.
    void showShell(QSize size) {
        shell = std::make_unique<WorkspaceListView>(services->makeShellScope());
        shell->resize(size);
        shell->show();
    }

    // Destroyed last: it ends whatever still waits on it.
    ManualClock clock;
    QTemporaryDir dir;
    MemorySecretStore secrets;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<WorkspaceListView> shell;
};

}  // namespace varnu::test
