/*
 * Turns the way a request ended into what the browser shows: a headline, an action, a tone, and
 * whether to offer a retry or the host route. The entry point rethrows the stored exception to
 * learn its type, and API errors then pass through a chain where order matters. Status and
 * raw-code checks come first, then the decoded error code, then a general wording for what is
 * left. A refusal on file permissions is worded by who the agent read as, because the remedy
 * differs for each kind of identity.
 */
#include "features/files/FilesFailure.h"

#include "wire/APIError.h"
#include "wire/WireErrorCode.h"

namespace varnu {

namespace {

using Tone = FilesFailure::Tone;

// Gives the last component for use in a sentence. "/srv/app/" loses its trailing slash and yields
// "app"; a path with no slash comes back whole, since lastIndexOf gives -1 and mid starts at 0.
// Empty, "/" and "//" have no last component, so the path itself is returned.
QString targetName(const QString& path) {
    if (path.isEmpty() || path == QStringLiteral("/"))
        return path;
    QString p = path;
    if (p.endsWith(u'/'))
        p.chop(1);
    const QString name = p.mid(p.lastIndexOf(u'/') + 1);
    return name.isEmpty() ? path : name;
}

// Looks at the agent's code first, then at the text. A code that isn't in the list settles
// nothing: the detail is still searched, so a general code with "open: Permission denied" counts
// as a permission refusal. Both comparisons ignore case.
bool isPermissionRefusal(const std::optional<QString>& code, const std::optional<QString>& detail) {
    if (code) {
        const QString c = code->toLower();
        if (c == u"eacces" || c == u"eperm" || c == u"permission_denied" || c == u"access_denied")
            return true;
    }
    if (!detail)
        return false;
    const QString d = detail->toLower();
    if (d.isEmpty())
        return false;
    for (const char16_t* words : {u"permission denied", u"eacces", u"eperm",
                                  u"operation not permitted", u"not permitted"}) {
        if (d.contains(QStringView(words)))
            return true;
    }
    return false;
}

// The headline is the same for each identity; tone and action change with who has to act. It isn't
// marked retryable, unlike the other outcomes of a failed read, because the remedy is a change of
// access rather than another attempt.
FilesFailure permission(const QString& host, const FilesIdentity& identity, const QString& target,
                        const std::optional<QString>& detail) {
    FilesFailure f;
    f.retryable = false;
    f.detail = detail;
    f.headline = QStringLiteral("Permission denied on ") + target + u'.';
    switch (identity.kind) {
        case FilesIdentity::Kind::mapped:
            f.tone = Tone::refused;
            f.action = QStringLiteral("The agent read it as ") + identity.username +
                       QStringLiteral(" (uid ") + QString::number(identity.uid) +
                       QStringLiteral("), and that account can't open it. Grant ") +
                       identity.username + QStringLiteral(" access on ") + host +
                       QStringLiteral(", or open a folder it owns.");
            break;
        // The status is placed in the sentence as it stands, so "pending" reads "Your mapping to
        // ana on build1 is pending". It has to stay a word that fits there.
        case FilesIdentity::Kind::notApproved:
            f.tone = Tone::waitingOnYou;
            f.action = QStringLiteral("Your mapping to ") + identity.username +
                       QStringLiteral(" on ") + host + QStringLiteral(" is ") + identity.status +
                       QStringLiteral(", so nothing runs as you there yet. Ask whoever owns ") +
                       host + QStringLiteral(" to approve it under Manage users.");
            break;
        case FilesIdentity::Kind::unmapped:
            f.tone = Tone::waitingOnYou;
            f.action =
                QStringLiteral("You have no UNIX mapping on ") + host +
                QStringLiteral(
                    ", so the agent read with its own account. Run `varnu-agent join <token>` "
                    "on ") +
                host +
                QStringLiteral(" as yourself, or ask an admin to map you under Manage users.");
            break;
    }
    return f;
}

// Each early return takes a case that the switch on the decoded code would word wrongly or not at
// all, so new checks belong before or after it with that in mind.
FilesFailure fromApi(const APIError& e, const QString& host, const FilesIdentity& identity,
                     FilesRoute route, const QString& path) {
    const QString target = targetName(path);
    const std::optional<QString>& detail = e.detail;
    // Status 0 is read as no HTTP answer at all, so it is settled before the code is looked at.
    if (e.status == 0)
        return {Tone::unanswered,
                QStringLiteral("Can't reach Varnu."),
                QStringLiteral("Check the connection — the folder loads again as soon as it's "
                               "back."),
                true,
                false,
                detail};
    // A code with a space in it, such as "Not Found", is an HTTP reason phrase rather than an
    // identifier like "decode_failed". It is taken to mean that the endpoint is missing, and has
    // to be caught before the switch, whose not-found wording would blame the file.
    if (e.status == 404 && e.code.contains(u' '))
        return {Tone::refused,
                QStringLiteral("This control plane can't read files yet."),
                QStringLiteral(
                    "Listing works; preview needs a newer control plane. Open the file on ") +
                    host + QStringLiteral(", or in the web app."),
                false,
                false,
                detail};
    if (e.code == QStringLiteral("decode_failed"))
        return {Tone::unanswered,
                QStringLiteral("Varnu couldn't read ") + host + QStringLiteral("'s answer."),
                QStringLiteral("Try again. If it keeps happening, this app is older than the "
                               "control plane — update it."),
                true,
                false,
                detail};
    // Decides whether the failure offers the host route. On the host route that offer would lead
    // back to where the person already is.
    const bool project = route == FilesRoute::project;
    switch (WireErrorCode(std::optional<QString>(e.code)).kind()) {
        // The detail is left out here: signing in is the whole remedy, and retrying with the ended
        // session would fail again.
        case WireErrorCode::unauthenticated:
        case WireErrorCode::invalidRefresh:
            return {Tone::refused,
                    QStringLiteral("Your session ended."),
                    QStringLiteral("Sign in again to keep browsing."),
                    false,
                    false,
                    std::nullopt};
        // The wait carries its own leading space so that it can drop out cleanly. With a
        // retryAfter of 30 the action reads "faster than it will answer. Wait 30s. Try again in a
        // moment."; without one the middle sentence is gone.
        case WireErrorCode::rateLimited: {
            const QString wait = e.retryAfter
                                     ? QStringLiteral(" Wait ") + QString::number(*e.retryAfter) +
                                           QStringLiteral("s.")
                                     : QString();
            return {Tone::unanswered,
                    QStringLiteral("Too many requests."),
                    QStringLiteral("Varnu is asking ") + host +
                        QStringLiteral(" faster than it will answer.") + wait +
                        QStringLiteral(" Try again in a moment."),
                    true,
                    false,
                    detail};
        }
        case WireErrorCode::noAccountMembership:
        case WireErrorCode::forbiddenRole:
            return {Tone::refused,
                    QStringLiteral("You can't read files on ") + host + u'.',
                    QStringLiteral("Ask an owner or admin of this organisation for access."),
                    false,
                    false,
                    detail};
        case WireErrorCode::accountSuspended:
            return {Tone::waitingOnYou,
                    QStringLiteral("This organisation is suspended."),
                    QStringLiteral(
                        "This organisation is suspended, so everything is read-only. Write to ") +
                        QLatin1StringView(WireErrorCode::kSupportEmail) +
                        QStringLiteral(" if you think this is a mistake."),
                    false,
                    false,
                    detail};
        // Refused, yet retryable, because the advice is to refresh and a new listing shows whether
        // the entry still exists.
        case WireErrorCode::notFound:
        case WireErrorCode::workspaceNotFound:
            return {Tone::refused,
                    target + QStringLiteral(" isn't there."),
                    QStringLiteral("It may have been removed, or it may belong to another "
                                   "organisation. Refresh the folder."),
                    true,
                    false,
                    detail};
        case WireErrorCode::noAgentUser:
            return {Tone::waitingOnYou,
                    QStringLiteral("You're not approved on ") + host + QStringLiteral(" yet."),
                    QStringLiteral("You're not approved on this machine yet. Run `varnu-agent join "
                                   "<token>` on it as your own user, or ask whoever owns it to "
                                   "approve you under Manage users."),
                    false,
                    false,
                    detail};
        case WireErrorCode::agentNotConnected:
            return {
                Tone::unanswered,
                host + QStringLiteral(" isn't connected right now."),
                QStringLiteral("Files come back as soon as the agent reconnects. Try again in a "
                               "moment."),
                true,
                false,
                detail};
        // Three readings, from the most specific to the least: guidance sent with the error, then
        // a recognisable permission refusal, then the agent's own message. Moving the permission
        // check up would hide guidance written for this very failure.
        case WireErrorCode::fsFailed: {
            const std::optional<QString> guidance =
                e.body ? e.body->guidance : std::optional<QString>();
            // Guidance of nothing but whitespace counts as none; otherwise the action line would
            // be blank.
            if (guidance && !guidance->trimmed().isEmpty())
                return {Tone::waitingOnYou,
                        QStringLiteral("Varnu can\u2019t read ") + target + u'.',
                        *guidance,
                        true,
                        false,
                        detail};
            if (isPermissionRefusal(e.agentCode, detail))
                return permission(host, identity, target, detail);
            return {Tone::refused,
                    host + QStringLiteral(" refused to read ") + target + u'.',
                    QStringLiteral("The message below is the agent's own. If it names a path or a "
                                   "permission, fix that on ") +
                        host + QStringLiteral(" and try again."),
                    true,
                    false,
                    detail};
        }
        // The sentence ends with the account that probably can't read the folder. An unmapped
        // identity has no username to give, so the agent's account is named instead.
        case WireErrorCode::fsTimeout: {
            const QString who = identity.kind == FilesIdentity::Kind::unmapped
                                    ? QStringLiteral("the agent's own account")
                                    : identity.username;
            return {Tone::unanswered,
                    host + QStringLiteral(" didn't answer."),
                    QStringLiteral("It may still be working — or the agent may have hit an error "
                                   "it couldn't report. Try again; if it keeps happening, this "
                                   "folder probably isn't readable as ") +
                        who + u'.',
                    true,
                    project,
                    detail};
        }
        // Shows the full path where other cases show only the last component, since the point is
        // where the folder lies. The host route is offered only from the project route, and the
        // action text changes to match.
        case WireErrorCode::pathNotAllowed:
            return {Tone::refused,
                    path + QStringLiteral(" isn't inside a registered project."),
                    project
                        ? QStringLiteral("Project files only reach folders registered on ") + host +
                              QStringLiteral(". Browse the host to reach this one.")
                        : QStringLiteral("Register this folder as a project from the web app to "
                                         "reach it here."),
                    false,
                    project,
                    detail};
        case WireErrorCode::pathRequired:
        case WireErrorCode::traversalForbidden:
        case WireErrorCode::invalidBody:
            return {Tone::refused,
                    host + QStringLiteral(" wouldn't accept that path."),
                    QStringLiteral("Go back to the workspace folder and navigate again."),
                    false,
                    false,
                    detail};
        // Codes without wording of their own leave the switch and get the general failure below.
        default:
            break;
    }
    // The action refers to "the message below", so there has to be one: a missing or empty detail
    // is replaced by the error's display text.
    const std::optional<QString> shown =
        detail && !detail->isEmpty() ? detail : std::optional<QString>(e.displayText());
    return {Tone::refused,
            host + QStringLiteral(" couldn't list ") + target + u'.',
            QStringLiteral(
                "Try again. If the message below names a path or a permission, fix that on ") +
                host + QStringLiteral(" first."),
            true,
            false,
            shown};
}

}  // namespace

// Used when the deadline passes before an answer. There is no detail because nothing came back,
// and the text says the host may still be working because only the waiting has ended. With 20
// seconds the headline ends "hasn't answered in 20 seconds."
FilesFailure FilesFailure::gaveUp(qint64 seconds, const QString& host) {
    return {Tone::unanswered,
            host + QStringLiteral(" hasn't answered in ") + QString::number(seconds) +
                QStringLiteral(" seconds."),
            QStringLiteral("Varnu stopped waiting; ") + host +
                QStringLiteral(" may still be working on it. Try again."),
            true,
            false,
            std::nullopt};
}

// The pointer must hold an exception, as rethrowing a null one is undefined. The APIError handler
// stands ahead of the std::exception one so that its status and code are used even if it derives
// from that class. The last handler keeps a thrown value of any other type from escaping into the
// caller.
FilesFailure FilesFailure::describe(const std::exception_ptr& error, const QString& host,
                                    const FilesIdentity& identity, FilesRoute route,
                                    const QString& path) {
    try {
        std::rethrow_exception(error);
    } catch (const FilesGaveUpWaiting& gaveUpWaiting) {
        return gaveUp(gaveUpWaiting.seconds, host);
    } catch (const APIError& e) {
        return fromApi(e, host, identity, route, path);
    } catch (const std::exception& e) {
        // Nothing is known here beyond the message, so what() is kept as the detail, read as
        // UTF-8.
        return {Tone::unanswered,
                QStringLiteral("Varnu couldn't read ") + targetName(path) + u'.',
                QStringLiteral("Try again."),
                true,
                false,
                QString::fromUtf8(e.what())};
    } catch (...) {
        return {Tone::unanswered,
                QStringLiteral("Varnu couldn't read ") + targetName(path) + u'.',
                QStringLiteral("Try again."),
                true,
                false,
                QStringLiteral("unknown error")};
    }
}

}  // namespace varnu
