/*
 * Installs the routes of the development control plane by handing the one server to each area's
 * own function in turn.
 */
#include "devserver/Routes.h"

#include "devserver/E2EAttach.h"

namespace varnu::dev {

void registerAllRoutes(DevServer& server) {
    registerHealthRoutes(server);
    registerFileRoutes(server);
    registerAttachRoutes(server);
    registerTranscriptWatchRoutes(server);
    // Routes.h does not declare this function; its declaration comes in through E2EAttach.h, so
    // that include has to stay.
    registerE2EAttachRoutes(server);
    registerAuthRoutes(server);
    registerSsoBrowserRoutes(server);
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
    registerAttentionRoutes(server);
    registerDownloadRoutes(server);
}

}  // namespace varnu::dev
