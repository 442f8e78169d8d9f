/*
 * Turns a failed step of creating a workspace into the sentence, tone and flags the form shows.
 * from() handles control-plane errors: it tests a few conditions that override the rest, then
 * chooses by HTTP status, passing 422 to unprocessable() and 504 to timeout(). The stage matters
 * because the same status leaves different things behind after a registration, a spawn or a file
 * request. local() and localText() cover errors that did not come as an APIError. Results are
 * built by make(), so a flag not passed stays false.
 */
#include "features/new_workspace/NewWorkspaceFailure.h"

#include <optional>

#include "wire/APIError.h"
#include "wire/JsonReader.h"
#include "wire/WireErrorCode.h"

namespace varnu {

namespace {

using Tone = Tone;
using Kind = NewWorkspaceStage::Kind;

// The flags are positional, so "false, true" after the tone means no failed row was left and a
// retry is offered.
NewWorkspaceFailure make(QString text, Tone tone, bool leftFailedRow = false, bool canRetry = false,
                         bool sessionEnded = false) {
    NewWorkspaceFailure f;
    f.text = std::move(text);
    f.tone = tone;
    f.leftFailedRow = leftFailedRow;
    f.canRetry = canRetry;
    f.sessionEnded = sessionEnded;
    return f;
}

// Words a 422 by its error code. The detail, when present, is the host's own explanation and is
// used in place of, or joined to, the stock text; an unknown code ends at the general refusal.
NewWorkspaceFailure unprocessable(const QString& code, NewWorkspaceStage stage,
                                  const NewWorkspaceFailureContext& context,
                                  const std::optional<QString>& detail) {
    const QString& host = context.host;
    if (code == u"worktree_requires_git")
        return make(QStringLiteral("Worktree isolation needs a git repository and this folder "
                                   "isn't one. Switch Isolation to Direct."),
                    Tone::waiting);
    if (code == u"fs_failed")
        return make(
            detail ? host + QStringLiteral(" refused: ") + *detail
                   : host + QStringLiteral(" refused that folder operation and didn't say why."),
            Tone::waiting);
    if (code == u"register_failed") {
        // The same code covers plain registration and cloning. Only a clone gets the advice about
        // access tokens and non-empty folders.
        if (stage.kind == Kind::registerFolder && stage.clone)
            return make((detail ? QStringLiteral("The clone failed: ") + *detail + u'.'
                                : QStringLiteral("The clone failed on ") + host + u'.') +
                            QStringLiteral(" If the repository is private, add an access token "
                                           "above; if the folder isn't empty, pick another one."),
                        Tone::failed);
        return make(detail ? host + QStringLiteral(" couldn't register that folder: ") + *detail
                           : host + QStringLiteral(" couldn't register that folder."),
                    Tone::failed);
    }
    // The detail replaces just the first sentence. The note about the failed workspace is added in
    // both cases and matches the leftFailedRow flag set here.
    if (code == u"spawn_failed")
        return make(detail.value_or(context.agent + QStringLiteral(" wouldn't start on ") + host +
                                    QStringLiteral(". Check that it's installed and signed in "
                                                   "for your user there.")) +
                        QStringLiteral(" The workspace is in your list marked failed \u2014 fix "
                                       "that on the machine and resume it, or remove it."),
                    Tone::failed, true);
    // Codes not handled above still show the host's detail if it sent one.
    return make(detail.value_or(host + QStringLiteral(" refused this and didn't say why.")),
                Tone::failed);
}

// A timeout does not tell whether the work was done. Registering and spawning may have taken
// effect, so their messages ask the person to look first and canRetry stays false; the file
// operations share the last message, which offers a retry.
NewWorkspaceFailure timeout(NewWorkspaceStage stage, const QString& host) {
    switch (stage.kind) {
        case Kind::registerFolder:
            if (stage.clone)
                return make(
                    host + QStringLiteral(" didn't answer in time. The clone may still be running "
                                          "\u2014 give it a minute, then look for the folder under "
                                          "Existing project rather than cloning again."),
                    Tone::waiting);
            return make(host + QStringLiteral(" didn't answer in time. It may have registered the "
                                              "folder anyway \u2014 refresh before trying again."),
                        Tone::waiting);
        case Kind::spawn:
            // The first true marks that a failed row is in the list, where the person is told to
            // resume it.
            return make(host + QStringLiteral(
                                   " didn't answer in time, so we don't know whether the session "
                                   "started. The workspace is in your list marked failed \u2014 "
                                   "open it and press Resume before creating another one."),
                        Tone::waiting, true);
        case Kind::browse:
        case Kind::createFolder:
        case Kind::duplicateFolder:
            break;
    }
    return make(host + QStringLiteral(" didn't answer. Its agent is connected but not responding "
                                      "to file requests \u2014 try again, and if it keeps "
                                      "happening the agent on that machine needs a look."),
                Tone::waiting, false, true);
}

}  // namespace

// The order of tests matters: status 0, 401 and decode_failed return before the switch, so they
// win over any wording chosen by status.
NewWorkspaceFailure NewWorkspaceFailure::from(const APIError& error, NewWorkspaceStage stage,
                                              const NewWorkspaceFailureContext& context) {
    std::optional<QString> detail;
    // An empty detail is treated as none. Otherwise value_or() would pick the empty string over
    // the fallback and show a blank message.
    if (error.detail && !error.detail->isEmpty())
        detail = error.detail;
    const QString& host = context.host;
    // Zero is not an HTTP status; here it means that no answer came from the control plane.
    if (error.status == 0)
        return make(QStringLiteral("Can't reach Varnu \u2014 nothing was created. Check your "
                                   "connection and try again."),
                    Tone::failed, false, true);
    // The one case that sets sessionEnded, which is the fifth argument, after two false flags.
    if (error.status == 401)
        return make(QStringLiteral("Your session ended. Sign in again and the workspace is one "
                                   "click away."),
                    Tone::failed, false, false, true);
    // An answer arrived but could not be read, so the outcome is unknown and no retry is offered.
    if (error.code == u"decode_failed")
        return make(QStringLiteral("Varnu couldn't read the control plane's answer, so it isn't "
                                   "clear whether this was created. Refresh the list before "
                                   "trying again."),
                    Tone::failed);
    switch (error.status) {
        case 400:
            return make(detail.value_or(QStringLiteral(
                            "The control plane refused these settings. Check the branch name and "
                            "the CLI options \u2014 a stray character in either is the usual "
                            "cause.")),
                        Tone::failed);
        case 403:
            // This code has its own advice and ignores the detail; other 403 answers show the
            // detail when there is one.
            if (error.code == u"path_not_allowed")
                return make(QStringLiteral("That folder is outside everything you're allowed to "
                                           "browse on ") +
                                host +
                                QStringLiteral(". Pick one under your home directory, or ask the "
                                               "host's owner to add a browse root."),
                            Tone::waiting);
            return make(detail.value_or(QStringLiteral(
                            "The control plane refused this. It didn't say why, which is unusual "
                            "\u2014 try again, and if it keeps happening tell us what you were "
                            "opening.")),
                        Tone::waiting);
        case 404:
            return make(QStringLiteral("Varnu can't find that any more \u2014 it may have been "
                                       "removed, or it may belong to another organisation. "
                                       "Refresh and pick the folder again."),
                        Tone::failed);
        case 409:
            return make(QStringLiteral("That folder is already registered as a project, but it "
                                       "isn't in your project list. Refresh, then start it from "
                                       "Recent projects instead."),
                        Tone::failed);
        case 412:
            // The message is the same at each stage, but a failed row is reported only when the
            // refusal came from a spawn.
            return make(QStringLiteral("You're not approved on ") + host +
                            QStringLiteral(" yet, so nothing will start there. Run `varnu-agent "
                                           "join <token>` on that machine as your own UNIX user, "
                                           "or ask whoever administers it to approve you under "
                                           "Manage users."),
                        Tone::waiting, stage.kind == Kind::spawn);
        case 422:
            return unprocessable(error.code, stage, context, detail);
        case 423:
            return make(QStringLiteral("This organisation is suspended, so nothing new can start. "
                                       "Write to ") +
                            QString::fromLatin1(WireErrorCode::kSupportEmail) +
                            QStringLiteral(" if you think this is a mistake."),
                        Tone::waiting);
        case 429:
            // The wait is included only if the answer gave one: a retryAfter of 30 reads "Too many
            // requests. Wait 30s. Nothing was created."
            return make(QStringLiteral("Too many requests.") +
                            (error.retryAfter
                                 ? QStringLiteral(" Wait ") + QString::number(*error.retryAfter) +
                                       QStringLiteral("s.")
                                 : QString()) +
                            QStringLiteral(" Nothing was created."),
                        Tone::waiting, false, true);
        case 503:
            return make(host + QStringLiteral(" isn't connected right now, so nothing can start on "
                                              "it. It'll work again as soon as its agent "
                                              "reconnects \u2014 or pick another machine."),
                        Tone::waiting, false, true);
        case 504:
            // The stage decides the text and the flags, as the status alone cannot say what was
            // under way.
            return timeout(stage, host);
        default:
            break;
    }
    // Statuses without a case of their own, such as 500, use the error's display text and offer a
    // retry.
    return make(error.displayText() + QStringLiteral(" \u2014 nothing was created. Try again, or "
                                                     "start this workspace from the web app."),
                Tone::failed, false, true);
}

// Joins the two parts with no separator, so a lead must bring its own colon and space. It may be
// empty, as for a refused folder name. No flag is set, so no retry is offered.
NewWorkspaceFailure NewWorkspaceFailure::local(const QString& lead, const QString& what) {
    return make(lead + what, Tone::failed);
}

// Rethrows to find the type, so the pointer must not be null. Handlers are tried in order, which
// is why DecodeError stands before the general std::exception.
QString NewWorkspaceFailure::localText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DecodeError& e) {
        return e.description();
    } catch (const std::exception& e) {
        // The text of what() is read in the system's local 8-bit encoding.
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    // Reached when the thrown object is not a std::exception. It begins in lower case to follow a
    // lead such as "Couldn't list that folder: ".
    return QStringLiteral("something unexpected went wrong.");
}

}  // namespace varnu
