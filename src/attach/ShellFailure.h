#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace varnu {

class APIError;
struct Workspace;

// The buttons a failed shell offers, in the order they appear.
enum class ShellAction { startShell, restartShell, reconnect };

// Why the plain shell of a workspace cannot be used right now, in the person's words: a
// headline, the server's own words when it sent any, whether the cause should pass by itself
// (drawn as a warning, not as danger), and what the person can do. Every text that names a
// machine names the workspace's host.
struct ShellFailure {
    QString headline;
    std::optional<QString> detail;
    bool isWaiting = false;
    std::vector<ShellAction> actions;

    bool operator==(const ShellFailure&) const = default;

    // No access token to open the socket with.
    static ShellFailure signedOut();
    // The socket closed for good, with the close's label.
    static ShellFailure closed(const QString& label, const std::optional<QString>& detail,
                               const QString& host);
    // The request that starts the shell failed (a transport failure arrives with status 0).
    static ShellFailure spawnError(const APIError& error, const Workspace& workspace);

    // The failures the session builds of its own.
    static ShellFailure phaseTimedOut(const QString& phase, const QString& host);
    static ShellFailure sealedOutput();
    static ShellFailure oversized(const QString& host);
    static ShellFailure notRegistered(const QString& host, const std::optional<QString>& detail);
    static ShellFailure lostPTY(const QString& host, const std::optional<QString>& detail);
    static ShellFailure noShell(const QString& host);
    static ShellFailure gaveUp(const QString& host);
    static ShellFailure gaveUpControlPlaneDown();
    static ShellFailure startRefused(const QString& host);
    static ShellFailure silent();
};

// The title of an action's button.
QString shellActionTitle(ShellAction action);

}  // namespace varnu
