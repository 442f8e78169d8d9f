#pragma once

namespace varnu::dev {

class DevServer;

// Each area of the control plane registers its routes and seeds its state here; add the
// new area's function to registerAllRoutes in Routes.cpp.
void registerHealthRoutes(DevServer& server);
void registerFileRoutes(DevServer& server);
void registerAttachRoutes(DevServer& server);
void registerTranscriptWatchRoutes(DevServer& server);
void registerAuthRoutes(DevServer& server);
void registerSsoBrowserRoutes(DevServer& server);
void registerCoreRoutes(DevServer& server);
void registerGuestRoutes(DevServer& server);
void registerNavigationRoutes(DevServer& server);
void registerAccountRoutes(DevServer& server);
void registerHostRoutes(DevServer& server);
void registerHostPeopleRoutes(DevServer& server);
void registerHostActionRoutes(DevServer& server);
void registerWorkspaceRoutes(DevServer& server);
void registerShareRoutes(DevServer& server);
void registerSignInRoutes(DevServer& server);
void registerSessionCommandRoutes(DevServer& server);
void registerAttentionRoutes(DevServer& server);
void registerDownloadRoutes(DevServer& server);

void registerAllRoutes(DevServer& server);

}  // namespace varnu::dev
