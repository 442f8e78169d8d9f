/*
 * Builds the headline, detail, waiting flag and buttons for each way a shell can be unusable. The
 * result is a plain value, and the session compares such values to see whether a given failure is
 * still the one on view, so equal arguments must give equal results. Most of the choosing is in
 * spawnError, which looks at the status, then the error code, then the status again. The first
 * match wins there, so moving a test changes what people read.
 */
#include "attach/ShellFailure.h"

#include "wire/APIError.h"
#include "wire/WireErrorCode.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

namespace {

using A = ShellAction;

ShellFailure make(QString headline, std::optional<QString> detail, bool waiting,
                  std::vector<ShellAction> actions) {
    return ShellFailure{std::move(headline), std::move(detail), waiting, std::move(actions)};
}

// Shared by the notFound code and a bare 404 status, so both read the same.
const QString kGone = QStringLiteral(
    "This workspace isn't there any more. Refresh the list — if it's still shown, it belongs to "
    "another organisation.");

}  // namespace

QString shellActionTitle(ShellAction action) {
    switch (action) {
        case A::startShell:
            return QStringLiteral("Start a shell");
        case A::restartShell:
            return QStringLiteral("Restart shell");
        case A::reconnect:
            return QStringLiteral("Reconnect");
    }
    // The switch has no default, so a compiler can warn about an action added without a title.
    // Only a value outside the enum gets here, and it has an empty title.
    return {};
}

ShellFailure ShellFailure::signedOut() {
    return make(QStringLiteral("Your session ended. Sign in again to open a shell."), std::nullopt,
                false, {});
}

// The label becomes the end of a sentence and the full stop is added here, so a label should come
// without one: "unauthenticated" gives "The shell disconnected: unauthenticated."
ShellFailure ShellFailure::closed(const QString& label, const std::optional<QString>& detail,
                                  const QString&) {
    return make(QStringLiteral("The shell disconnected: ") + label + QLatin1Char('.'), detail,
                false, {A::reconnect});
}

ShellFailure ShellFailure::spawnError(const APIError& error, const Workspace& workspace) {
    const QString& host = workspace.agentHostHostname;
    std::optional<QString> detail;
    // A detail of nothing but white space counts as none. The later tests of detail rely on this,
    // since their headlines end in "Its own message:" and need something to follow.
    if (error.detail) {
        const QString trimmed = error.detail->trimmed();
        if (!trimmed.isEmpty())
            detail = trimmed;
    }
    const WireErrorCode code{std::optional<QString>(error.code)};
    const qint64 status = error.status;
    // Status 0 and 401 are settled before the code is looked at, so no error code can change their
    // texts. ShellSession also builds a status 0 error from an exception that is neither a
    // decoding nor an API error.
    if (status == 0)
        return make(QStringLiteral("Can't reach Varnu from this computer, so the shell couldn't be "
                                   "started. Nothing on ") +
                        host + QStringLiteral(" was changed by asking."),
                    detail, true, {A::startShell});
    if (status == 401)
        return make(QStringLiteral("Your session ended. Sign in again, then open the shell."),
                    std::nullopt, false, {});
    // A known code says more than the status it came with, so it goes first: a 404 carrying
    // noAgentUser asks for approval on the host instead of calling the workspace gone.
    switch (code.kind()) {
        case WireErrorCode::accountSuspended:
            return make(QStringLiteral("This organisation is suspended, so everything on it is "
                                       "read-only. Write to ") +
                            QString::fromLatin1(WireErrorCode::kSupportEmail) +
                            QStringLiteral(" if you think this is a mistake."),
                        detail, false, {});
        case WireErrorCode::notFound:
            return make(kGone, detail, false, {});
        case WireErrorCode::noAgentUser:
            return make(QStringLiteral("You're not approved on ") + host +
                            QStringLiteral(" yet, so nothing may run there under your name. Ask "
                                           "whoever owns the machine to map you to a UNIX user — "
                                           "or run `varnu-agent join <token>` on it as yourself."),
                        detail, false, {});
        case WireErrorCode::agentNotConnected:
            return make(host + QStringLiteral(" isn't connected right now, so there is nothing to "
                                              "open a shell on. This works again the moment the "
                                              "agent reconnects."),
                        detail, true, {A::startShell});
        // Codes that land here aren't done with; forbiddenRole and those with copy of their own
        // get their turn below.
        default:
            break;
    }
    // Comes before the role test, so a 404 reads as a missing workspace even when its code is
    // forbiddenRole.
    if (status == 404)
        return make(kGone, detail, false, {});
    if (code.kind() == WireErrorCode::forbiddenRole)
        return make(QStringLiteral("Your role in this organisation doesn't cover opening a shell "
                                   "on its machines."),
                    detail, false, {});
    // A 504 passes over this whole block, the code's own copy included, and ends at one of the two
    // texts about the host below. A 500 without copy or detail ends inside it and shows "HTTP
    // 500".
    if (status != 504) {
        // Here the code itself decides whether the failure is drawn as one that passes, where the
        // other branches fix the flag by hand.
        if (const std::optional<QString> copy = code.actionableCopy())
            return make(*copy, detail, code.passesByItself(), {A::startShell});
        if (detail)
            return make(host + QStringLiteral(" couldn't start a shell. Its own message:"), detail,
                        false, {A::startShell});
        return make(QStringLiteral("The shell didn't start and the server sent no reason (HTTP ") +
                        QString::number(status) +
                        QStringLiteral("). The agent pane still works — you can run the same "
                                       "command there."),
                    detail, false, {A::startShell});
    }
    // Only a 504 gets this far. With a detail the host did say something, so it counts as a
    // refusal and not as waiting; without one the silence is taken to be passing.
    if (detail)
        return make(host + QStringLiteral(" refused to start the shell. Its own message:"), detail,
                    false, {A::startShell});
    return make(host + QStringLiteral(" didn't answer within five seconds. It may just be busy — "
                                      "try again in a moment."),
                detail, true, {A::startShell});
}

// The phase arrives as text and must match the names phaseName gives in ShellSession.cpp. A name
// changed on one side only would fall through to the last message without any error.
ShellFailure ShellFailure::phaseTimedOut(const QString& phase, const QString& host) {
    if (phase == QLatin1String("starting"))
        return make(host + QStringLiteral(" hasn't opened the shell. It may be busy or offline."),
                    std::nullopt, true, {});
    if (phase == QLatin1String("securing"))
        return make(QStringLiteral("The encrypted channel didn't come up, so the shell can't "
                                   "accept input. Your keystrokes are being held, not sent in "
                                   "the clear."),
                    std::nullopt, true, {});
    if (phase == QLatin1String("connecting"))
        return make(QStringLiteral("The connection to the shell didn't open. Check your network."),
                    std::nullopt, true, {A::reconnect});
    // "attaching" has no test of its own and is served here, as is any name not tested above.
    return make(QStringLiteral("The shell connected but never sent its contents."), std::nullopt,
                true, {A::reconnect});
}

// The session builds this when an output frame arrives without plain content.
ShellFailure ShellFailure::sealedOutput() {
    return make(QStringLiteral("The host is encrypting this shell but this workspace isn't "
                               "marked encrypted. Reconnect to re-read it."),
                std::nullopt, false, {A::reconnect});
}

ShellFailure ShellFailure::oversized(const QString& host) {
    return make(QStringLiteral("This session's replay is too large for the app to receive, so ") +
                    host +
                    QStringLiteral(" can't hand the shell over. Reconnecting would fetch the same "
                                   "thing again; restarting the shell gives you an empty one."),
                std::nullopt, false, {A::restartShell});
}

ShellFailure ShellFailure::notRegistered(const QString& host,
                                         const std::optional<QString>& detail) {
    return make(QStringLiteral("You're not registered on ") + host +
                    QStringLiteral(", so its agent refuses every command from you — including "
                                   "this shell. A person with admin on that machine has to "
                                   "approve you."),
                detail, false, {});
}

// Restart stands before Reconnect because it is what rebuilds the PTY, and the list's order is the
// order of the buttons.
ShellFailure ShellFailure::lostPTY(const QString& host, const std::optional<QString>& detail) {
    return make(host + QStringLiteral(" lost the shell's PTY. Restarting the shell rebuilds it; "
                                      "nothing in the CLI agent's session is affected."),
                detail, false, {A::restartShell, A::reconnect});
}

// Shown once the session's one automatic start is used up, or when the workspace's status is
// terminal and no start is tried.
ShellFailure ShellFailure::noShell(const QString& host) {
    return make(QStringLiteral("No shell is open on ") + host +
                    QStringLiteral(" right now. Starting one gives you /bin/sh in this "
                                   "workspace's folder — it doesn't touch the CLI agent's own "
                                   "session."),
                std::nullopt, false, {A::startShell});
}

// The session keeps this value and later tests its state against it, to replace the text with
// gaveUpControlPlaneDown only while it is still on view.
ShellFailure ShellFailure::gaveUp(const QString& host) {
    return make(QStringLiteral("Varnu is up — the agent on ") + host +
                    QStringLiteral(" isn't answering. Check that it's awake. Nothing was lost: "
                                   "the shell on the host keeps running, and Reconnect picks it "
                                   "up again."),
                std::nullopt, false, {A::reconnect});
}

ShellFailure ShellFailure::gaveUpControlPlaneDown() {
    return make(QStringLiteral("Varnu is still updating — nothing to check on your side. Try "
                               "Reconnect in a moment."),
                std::nullopt, false, {A::reconnect});
}

// For an answer that was read without trouble but whose ok flag is false. A request that failed
// goes to spawnError instead.
ShellFailure ShellFailure::startRefused(const QString& host) {
    return make(host + QStringLiteral(" answered without starting a shell, and gave no reason. "
                                      "The agent pane still works — you can run the same "
                                      "command there."),
                std::nullopt, false, {A::startShell});
}

// The session compares its state with a freshly built copy of this value so that late output can
// bring the shell back to ready. Anything that varied from call to call would break that test. The
// socket is still open while this shows, which is why pressing Return can help.
ShellFailure ShellFailure::silent() {
    return make(QStringLiteral("The shell hasn't printed anything yet. Press Return in it to draw "
                               "a prompt, or reconnect — restarting is only needed if neither "
                               "wakes it."),
                std::nullopt, true, {A::reconnect, A::restartShell});
}

}  // namespace varnu
