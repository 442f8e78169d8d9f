#pragma once

#include <QDateTime>
#include <QString>

namespace varnu::dev {

class DevServer;

// The simulated hosts' own life (HostActionRoutes.cpp). An accepted update installs over
// the next host-list fetches; each fetch moves it on.
void startHostUpgrade(DevServer& server, const QString& hostId, qint64 target);
void advanceHostSimulation(DevServer& server);
// "online" or "offline": what the host list reports for the host from now on.
void setHostStatus(DevServer& server, const QString& hostId, const QString& status);

// A simulated agent redeeming an enrolment or join token the client minted, at `at`: an
// enrolment token registers a new host `hostname` with the minter's organisation; a join
// token lets the agent take its teammate's request. Answers the status the agent gets: 201,
// 410 once the token's fifteen minutes are over, 409 when it was used, 404 when unknown.
int redeemAgentToken(DevServer& server, const QString& token, const QString& hostname,
                     const QDateTime& at);

// A member running the agent's join command on the host as `unixUsername`: their mapping
// waits for an owner's approval.
void joinHost(DevServer& server, const QString& hostId, const QString& userId,
              const QString& unixUsername);

// `count` more people mapped on the host, for trying its people list at length: each on a
// UNIX user of their own, most active, every ninth waiting for approval and every thirteenth
// suspended; every fifth has no display name.
void seedHostPeople(DevServer& server, const QString& hostId, int count);
// Somebody elsewhere set the status of the mapping `rowId` on the host.
void setHostPersonStatus(DevServer& server, const QString& hostId, const QString& rowId,
                         const QString& status);

}  // namespace varnu::dev
