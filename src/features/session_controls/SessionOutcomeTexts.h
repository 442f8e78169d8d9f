#pragma once

// What a session command's notice says when it fails or passes its deadline: what
// happened, whether anything changed and what to do next. Keyed on the HTTP status and,
// for a few statuses, the server's error code. These are the commands' own sentences; the
// general texts of the error codes are not used here.

#include <QString>
#include <chrono>

#include "features/session_controls/SessionCommand.h"
#include "wire/APIError.h"

namespace varnu {

// The address the suspended-account text sends people to.
inline constexpr char kSupportEmail[] = "support@varnu.dev";

// 30 s for resume and restart, 20 s for stop, kill and delete.
std::chrono::seconds sessionCommandDeadline(SessionCommand command);

// The notice for a refused or failed call (any status but 401, which the session layer
// handles without a text).
QString sessionCommandFailureText(const APIError& error, SessionCommand command,
                                  const SessionContext& context);
// The notice for a call that passed its deadline.
QString sessionCommandTimeoutText(SessionCommand command, const SessionContext& context);
// The notice for any other failure; `description` says what went wrong.
QString sessionCommandIncompleteText(SessionCommand command, const QString& description);

}  // namespace varnu
