#include "app/ui/RootScreens.h"

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "design/ui/PlaceholderScreen.h"
#include "features/auth/LiveAuthService.h"
#include "features/auth/ui/LoginView.h"
#include "features/native/VarnuNative.h"

namespace varnu {

RootScreens RootScreens::defaults(AppServices& services) {
    RootScreens screens;
    // The sign-in screens plug in here.
    AppServices* app = &services;
    screens.signedOut = [app](AppContext& context,
                              const std::optional<QString>& message) -> QWidget* {
        return new LoginView(app->auth(), context.clock, message);
    };
    // The first-run gates plug in here.
    screens.welcomeProfile = [](AppContext&) {
        return makePlaceholderScreen("welcomeProfileScreen", QStringLiteral("Your profile"));
    };
    screens.welcomeAccount = [](AppContext&) {
        return makePlaceholderScreen("welcomeAccountScreen", QStringLiteral("Your organisation"));
    };
    screens.shell = [app](AppContext& context) {
        auto* shell = new WorkspaceListView(context, app->sessionControls());
        shell->attachNative(app->native());
        return shell;
    };
    screens.native = &services.native();
    return screens;
}

}  // namespace varnu
