#pragma once

#include <QString>

namespace varnu::dev {

class DevServer;

// The simulated hosts' own life (HostActionRoutes.cpp). An accepted update installs over
// the next host-list fetches; each fetch moves it on.
void startHostUpgrade(DevServer& server, const QString& hostId, qint64 target);
void advanceHostSimulation(DevServer& server);
// "online" or "offline": what the host list reports for the host from now on.
void setHostStatus(DevServer& server, const QString& hostId, const QString& status);

}  // namespace varnu::dev
