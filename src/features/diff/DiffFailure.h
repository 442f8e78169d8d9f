#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace varnu {

class APIError;
struct Workspace;

// Why the diff could not be read, as one sentence for the person, the server's own words
// below it, and what the model and panel do about it.
struct DiffFailure {
    QString headline;
    std::optional<QString> detail;
    bool isWaiting = false;    // drawn as a calm wait, not an error
    bool canRetry = false;     // offers Retry
    bool keepPolling = false;  // the 4 s refresh goes on while it stands

    bool operator==(const DiffFailure&) const = default;

    // `now` decides whether a failed workspace can still be resumed.
    static DiffFailure from(const APIError& error, const Workspace& workspace,
                            const QDateTime& now);
    // The request lost its race against the deadline.
    static DiffFailure deadline(int seconds);
    // The person stopped waiting for the first answer.
    static const DiffFailure& stopped();
};

// Thrown when the diff request outlasts its deadline.
struct DiffDeadlineExceeded {};

}  // namespace varnu
