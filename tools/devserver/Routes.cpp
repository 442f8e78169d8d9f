#include "devserver/Routes.h"

namespace varnu::dev {

void registerAllRoutes(DevServer& server) {
    registerHealthRoutes(server);
    registerFileRoutes(server);
    registerAttachRoutes(server);
    registerAuthRoutes(server);
    registerCoreRoutes(server);
    registerGuestRoutes(server);
    registerNavigationRoutes(server);
    registerAccountRoutes(server);
    registerHostRoutes(server);
    registerHostPeopleRoutes(server);
    registerHostActionRoutes(server);
    registerWorkspaceRoutes(server);
    registerShareRoutes(server);
    registerSignInRoutes(server);
    registerSessionCommandRoutes(server);
}

}  // namespace varnu::dev
