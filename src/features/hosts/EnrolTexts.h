#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "design/BillingFormat.h"
#include "features/hosts/HostsFailure.h"
#include "wire/WireEnrolment.h"

namespace varnu {

// The enrolment sheet's doors and the texts it builds from a token.
namespace EnrolTexts {

enum class Door { machine, person, code };

// The doors offered: the person door only with a machine in focus.
QList<Door> doors(bool hasHost);
QString title(Door door);
// The line a token block shows and copies: the install line when it is preferred and the
// token carries one, else the agent command.
QString commandLine(const AgentTokenResponse& token, bool prefersInstallLine);
bool showsInstallLine(const AgentTokenResponse& token, bool prefersInstallLine);
// "Already installed there? Run `sudo <command>` instead." with the command as one piece of
// inline code taken literally: whatever the server's command holds, it can neither end the
// code span nor become a link or emphasis.
QList<ProseRun> installHint(const QString& command);
// The sheet's failure line for a failed mint; none for a 401.
std::optional<QString> failure(const HostsFailure& failure);

}  // namespace EnrolTexts

}  // namespace varnu
