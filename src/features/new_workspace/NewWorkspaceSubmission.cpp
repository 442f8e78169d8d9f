// The submission of the new-workspace form: the folder found among, or registered as, the
// host's repositories, then the spawn.
#include <QSet>
#include <exception>

#include "features/new_workspace/NewWorkspaceModel.h"
#include "wire/APIError.h"
#include "wire/JsonReader.h"

namespace varnu {

namespace {

// Works like QString::trimmed, except that a line break stops the trimming: " a\n " becomes "a\n".
// Text made of spaces alone moves start up to end, the second loop then has nothing to do, and the
// result is empty.
QString trimmedInline(const QString& value) {
    // White space other than line breaks, at both ends.
    qsizetype start = 0;
    qsizetype end = value.size();
    auto inlineSpace = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    while (start < end && inlineSpace(value.at(start)))
        ++start;
    while (end > start && inlineSpace(value.at(end - 1)))
        --end;
    return value.mid(start, end - start);
}

}  // namespace

// Turns blank text into an absent value, so an optional request field stays unset instead of
// carrying an empty string. QString::trimmed also strips line breaks at the ends, which
// trimmedInline keeps.
std::optional<QString> NewWorkspaceModel::trimmedOrNil(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Cuts at slashes and then at colons, so both URL forms give the last piece:
// "git@host:team/app.git" splits into "git@host", "team" and "app.git" and yields "app". Empty
// pieces are skipped, so a trailing slash changes nothing. A last piece that is just ".git" yields
// an empty string, which registrationLabel passes over.
QString NewWorkspaceModel::repositoryName(const QString& gitURL) {
    const QString trimmed = trimmedInline(gitURL);
    if (trimmed.isEmpty())
        return {};
    QStringList pieces;
    for (const QString& piece : trimmed.split(u'/', Qt::SkipEmptyParts))
        pieces << piece.split(u':', Qt::SkipEmptyParts);
    QString last = pieces.isEmpty() ? QString() : pieces.last();
    if (last.endsWith(QStringLiteral(".git")))
        last.chop(4);
    return last;
}

// Takes the first non-empty candidate in this order and cuts it to kMaxName. For a picked "/" with
// no name typed and no clone URL, the last path component is empty too, so the label is "project".
QString NewWorkspaceModel::registrationLabel(const PickedFolder& folder) const {
    const QString candidates[] = {
        trimmedInline(m_name),
        m_source == Source::clone ? repositoryName(m_remoteURL) : QString(),
        folder.lastComponent(),
        QStringLiteral("project"),
    };
    for (const QString& c : candidates)
        if (!c.isEmpty())
            return c.left(kMaxName);
    return QStringLiteral("project");
}

NewWorkspaceFailureContext NewWorkspaceModel::failureContext() const {
    return {hostDisplayName(), cliCommandName(m_cliAgent)};
}

// An absent pin compares unequal to both strings, so the dereference is reached with a value in
// place. A pin of "auto" with isDark true gives "dark".
QString NewWorkspaceModel::terminalTheme(const std::optional<QString>& pinned, bool isDark) {
    // "auto", "unknown" and anything unreadable follow the appearance.
    if (pinned == u"dark" || pinned == u"light")
        return *pinned;
    return isDark ? QStringLiteral("dark") : QStringLiteral("light");
}

// A repository already known for the folder, on the chosen host only: a folder picked on one
// host is never spawned in another host's repository.
std::optional<NewWorkspaceModel::Resolved> NewWorkspaceModel::knownRepository(
    const PickedFolder& folder) const {
    // The id is tried first, and a miss is no failure: the search goes on by path below.
    if (folder.repositoryId) {
        for (const Repository& r : m_repositories)
            if (r.id == *folder.repositoryId && r.agentHost.id == m_hostId)
                return Resolved{r.id, r.defaultBranch.has_value()};
    }
    // Paths are compared as plain strings, so "/srv/app/" does not match "/srv/app". A repository
    // with a default branch counts as a git one, which decides whether spawnRequest sends a branch
    // and a mode.
    for (const Repository& r : m_repositories)
        if (r.agentHost.id == m_hostId && r.path == folder.path)
            return Resolved{r.id, r.defaultBranch.has_value()};
    return std::nullopt;
}

// None when the model went away meanwhile.
QCoro::Task<std::optional<NewWorkspaceModel::Resolved>> NewWorkspaceModel::resolveRepository(
    QPointer<NewWorkspaceModel> self, std::shared_ptr<NewWorkspaceCalls> calls,
    PickedFolder folder) {
    // The model must be alive on entry; the checks of self begin after the first co_await, where
    // it may have been destroyed.
    const bool clone = self->m_source == Source::clone;
    // A clone skips the lookup, so its URL and token are sent even when the folder matches a
    // listed repository.
    if (!clone) {
        if (auto known = self->knownRepository(folder))
            co_return known;
    }
    RegisterRepositoryRequest request;
    request.name = self->registrationLabel(folder);
    request.path = folder.path;
    request.mode = clone ? QStringLiteral("clone") : QStringLiteral("use");
    if (clone) {
        request.remoteUrl = trimmedInline(self->m_remoteURL);
        request.gitPat = trimmedOrNil(self->m_gitPat);
    }
    // Copied before the first suspension: the search after the reload must use the host the
    // request went to, whatever the form has selected by then.
    const QString hostId = self->m_hostId;
    try {
        QCoro::Task<Repository> send = calls->registerRepository(hostId, request);
        Repository repository = co_await std::move(send);
        if (!self)
            co_return std::nullopt;
        // Added to the list before the signal, so listeners see it and a later submission can find
        // the folder through knownRepository. The result is built from the local copy, and self is
        // not read after the signal.
        self->m_repositories.push_back(repository);
        Q_EMIT self->changed();
        co_return Resolved{repository.id, repository.defaultBranch.has_value()};
    } catch (const APIError& error) {
        // This one code is recoverable and falls through to the reload; other errors go on to
        // submitTask. The reload stands after the try block because C++ does not allow co_await
        // inside a handler.
        if (error.code != u"repo_already_registered")
            throw;
    }
    if (!self)
        co_return std::nullopt;
    // Registered already, but not in the list this form holds: reload it and look again.
    QCoro::Task<> reload = self->loadRepositories();
    co_await std::move(reload);
    if (!self)
        co_return std::nullopt;
    for (const Repository& r : self->m_repositories)
        if (r.agentHost.id == hostId && r.path == folder.path)
            co_return Resolved{r.id, r.defaultBranch.has_value()};
    // The reloaded list still has no such folder on that host, so the conflict is raised again and
    // submitTask turns it into a registration failure.
    throw APIError(409, QStringLiteral("repo_already_registered"));
}

SpawnWorkspaceRequest NewWorkspaceModel::spawnRequest(const Resolved& repository, bool isDark,
                                                      const std::optional<QString>& pinned) const {
    SpawnWorkspaceRequest r;
    r.repositoryId = repository.repositoryId;
    // For a folder without git, branch and mode stay unset even if the form still holds values for
    // them.
    if (repository.isGit) {
        r.branch = trimmedOrNil(m_branch);
        r.mode = wireEnumRaw(m_mode);
    }
    r.cliAgent = wireEnumRaw(m_cliAgent);
    r.name = trimmedOrNil(m_name);
    r.e2e = m_e2e;
    // With no arguments cliArgs stays absent rather than becoming an empty list.
    const QStringList args = resolvedCLIArgs();
    if (!args.isEmpty())
        r.cliArgs = std::vector<QString>(args.begin(), args.end());
    // The key goes with the Cursor agent only, trimmed exactly as the notice reads it.
    if (m_cliAgent == CLIAgent::cursor)
        r.cursorApiKey = trimmedOrNil(m_cursorKeyOverride);
    r.terminalTheme = terminalTheme(pinned, isDark);
    return r;
}

// A refused submission returns a task that finishes at once, so the caller can await either result
// alike. QCoro runs a task up to its first suspension when it is called, so m_busy is already set
// when a second call arrives during a submission.
QCoro::Task<> NewWorkspaceModel::submit(bool isDark, std::optional<QString> pinnedTerminalTheme) {
    if (m_busy || blockingReason())
        return []() -> QCoro::Task<> { co_return; }();
    return submitTask(QPointer<NewWorkspaceModel>(this), m_calls, isDark,
                      std::move(pinnedTerminalTheme));
}

// Runs the submission in order: find or register the repository, note the known workspaces, spawn,
// and look for the workspace if no answer came. It holds the model weakly and the calls object by
// shared ownership, so a request in flight survives the form being closed. After each co_await
// self has to be tested before use, in the handlers as well.
QCoro::Task<> NewWorkspaceModel::submitTask(QPointer<NewWorkspaceModel> self,
                                            std::shared_ptr<NewWorkspaceCalls> calls, bool isDark,
                                            std::optional<QString> pinned) {
    self->m_busy = true;
    self->m_failure.reset();
    self->m_createdNotice.reset();
    Q_EMIT self->changed();
    if (!self->m_picked) {
        self->m_busy = false;
        Q_EMIT self->changed();
        co_return;
    }
    // Host name, agent name and folder are copied now, because the form can change while the
    // requests are pending.
    const NewWorkspaceFailureContext context = self->failureContext();
    const PickedFolder folder = *self->m_picked;

    std::optional<Resolved> repository;
    try {
        QCoro::Task<std::optional<Resolved>> resolving = resolveRepository(self, calls, folder);
        repository = co_await std::move(resolving);
    } catch (const APIError& error) {
        if (!self)
            co_return;
        self->m_failure = NewWorkspaceFailure::from(
            error, NewWorkspaceStage::registerFolder(self->m_source == Source::clone), context);
    } catch (...) {
        if (!self)
            co_return;
        self->m_failure =
            NewWorkspaceFailure::local(QStringLiteral("Couldn't register that folder: "),
                                       NewWorkspaceFailure::localText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Reached after a failed registration, whose message is already in m_failure; what remains is
    // to end the busy state and announce it.
    if (!repository) {
        self->m_busy = false;
        Q_EMIT self->changed();
        co_return;
    }

    const SpawnWorkspaceRequest request = self->spawnRequest(*repository, isDark, pinned);
    // The ids known before the spawn, taken now so that a later listing can be compared with them.
    // With a and b known and a, b and c listed afterwards, c is the new one if its repository
    // matches.
    QSet<QString> before;
    for (const Workspace& w : self->m_workspaces)
        before.insert(w.id);
    // A workspace made by an earlier submission may not be in m_workspaces yet. Without its id
    // here, an unanswered request could be credited with that older workspace.
    if (self->m_created)
        before.insert(self->m_created->id);
    std::optional<APIError> unanswered;
    std::optional<Workspace> appeared;
    bool spawned = false;
    try {
        QCoro::Task<Workspace> spawning = calls->spawn(request);
        Workspace created = co_await std::move(spawning);
        if (!self)
            co_return;
        self->m_created = std::move(created);
        spawned = true;
    } catch (const APIError& error) {
        if (!self)
            co_return;
        // Status 0 that is not a cancellation means no answer came. The error is kept for the
        // listing below, which cannot be awaited in this handler; a real status or a cancellation
        // is reported as a failure directly.
        if (error.status == 0 && !error.isCancelled())
            unanswered = error;
        else
            self->m_failure = NewWorkspaceFailure::from(error, NewWorkspaceStage::spawn(), context);
    } catch (...) {
        if (!self)
            co_return;
        self->m_failure =
            NewWorkspaceFailure::local(QStringLiteral("Couldn't start the workspace: "),
                                       NewWorkspaceFailure::localText(std::current_exception()));
    }
    if (unanswered) {
        // No answer is not "nothing was created": the request may have got through. A new
        // workspace in that repository that the list now shows is the one this made.
        try {
            QCoro::Task<QList<Workspace>> listing = calls->workspaces();
            const QList<Workspace> now = co_await std::move(listing);
            if (!self)
                co_return;
            for (const Workspace& w : now)
                if (!before.contains(w.id) && w.repositoryId == repository->repositoryId) {
                    appeared = w;
                    break;
                }
        } catch (...) {
        }
        // A failed listing is swallowed, which leaves appeared empty, so the user is shown the
        // original spawn error and not the one from the listing.
        if (!self)
            co_return;
        if (appeared)
            self->m_created = appeared;
        else
            self->m_failure =
                NewWorkspaceFailure::from(*unanswered, NewWorkspaceStage::spawn(), context);
    }
    // m_created holds a value here, since a spawned or an appeared workspace was just stored in
    // it. An e2e left unset in the request counts as not asked for.
    if ((spawned || appeared) && request.e2e.value_or(false) && !self->m_created->e2eEnabled)
        self->m_createdNotice =
            context.host + QStringLiteral(
                               " started this workspace without encryption \u2014 its agent can't "
                               "seal the session, so the terminal runs in cleartext. Delete it "
                               "if it mustn't, or open it anyway.");
    // A counter instead of a flag: two such failures in a row still give two different values to
    // compare.
    if (self->m_failure && self->m_failure->leftFailedRow)
        ++self->m_staleListGeneration;
    // Success and failure both end here. The busy state is cleared before the signal, so listeners
    // read the final state in one go.
    self->m_busy = false;
    Q_EMIT self->changed();
}

}  // namespace varnu
