#include "app/ui/RootScreens.h"

#include "app/ui/WorkspaceListView.h"
#include "design/ui/PlaceholderScreen.h"
#include "features/auth/ui/LoginView.h"

namespace varnu {

RootScreens RootScreens::defaults(AuthService& auth) {
    RootScreens screens;
    // The sign-in screens plug in here.
    screens.signedOut = [&auth](AppContext& context,
                                const std::optional<QString>& message) -> QWidget* {
        return new LoginView(auth, context.clock, message);
    };
    // The first-run gates plug in here.
    screens.welcomeProfile = [](AppContext&) {
        return makePlaceholderScreen("welcomeProfileScreen", QStringLiteral("Your profile"));
    };
    screens.welcomeAccount = [](AppContext&) {
        return makePlaceholderScreen("welcomeAccountScreen", QStringLiteral("Your organisation"));
    };
    screens.shell = [](AppContext& context) { return new WorkspaceListView(context); };
    return screens;
}

}  // namespace varnu
