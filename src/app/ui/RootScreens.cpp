/*
 * Fills the table of screen factories that the root view calls as its route changes. Each factory
 * is a closure over a pointer to the application services, so a screen is built when its route
 * comes up, from what the services hand out at that moment. The services must therefore outlive
 * every copy of the table. The relaunch and openStatus callbacks stay empty here.
 */
#include "app/ui/RootScreens.h"

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "features/auth/InvitationInbox.h"
#include "features/auth/LiveAuthService.h"
#include "features/auth/ui/InvitationSheet.h"
#include "features/auth/ui/LoginView.h"
#include "features/auth/ui/WelcomeAccountView.h"
#include "features/auth/ui/WelcomeProfileView.h"
#include "features/native/VarnuNative.h"
#include "features/settings/SettingsServices.h"
#include "state/AppModel.h"

namespace varnu {

RootScreens RootScreens::defaults(AppServices& services) {
    RootScreens screens;
    // The sign-in screens plug in here.
    AppServices* app = &services;
    screens.signedOut = [app](AppContext& context,
                              const std::optional<QString>& message) -> QWidget* {
        // With no preview route set, the view opens on sign-in.
        return new LoginView(app->auth(), context.clock, message,
                             AuthPreview::route().value_or(AuthRoute::signIn()), nullptr,
                             &context.settings);
    };
    // The first-run gates plug in here.
    screens.welcomeProfile = [app](AppContext& context) -> QWidget* {
        auto* screen = new WelcomeProfileView(app->auth());
        // A reload that brings another user fills the fields anew.
        QObject::connect(&context.model, &AppModel::changed, screen,
                         &WelcomeProfileView::refreshUser);
        return screen;
    };
    screens.welcomeAccount = [app](AppContext&) -> QWidget* {
        InvitationInbox* inbox = &app->invitations();
        // The callback only marks the inbox as presented. The sheet made in decorate is given the
        // same inbox, so the two need no pointer to each other.
        return new WelcomeAccountView(app->auth(), [inbox] { inbox->setPresented(true); });
    };
    // The invitation sheet can come up over every route.
    screens.decorate = [app](QWidget* root) {
        new InvitationSheet(root, app->invitations(), app->auth(), app->model());
    };
    screens.shell = [app](AppContext&) {
        auto* shell = new WorkspaceListView(app->makeShellScope());
        shell->attachNative(app->native());
        shell->setSettingsServices(
            SettingsServices{&app->devices(), &app->pins(),
                             E2EEncryptionCalls::live(app->devices(), app->trust(), app->api()),
                             &app->auth(), &app->native()});
        return shell;
    };
    // These are addresses of the services' own objects, borrowed and not null here. The root view
    // still checks both, since a table may leave them out.
    screens.native = &services.native();
    screens.update = &services.update();
    return screens;
}

}  // namespace varnu
