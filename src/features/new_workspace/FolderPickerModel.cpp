/*
 * Browses one folder of one host at a time and creates or duplicates folders there, through the
 * shared NewWorkspaceCalls. Only loadTask replaces m_current; crumbs, sorted rows, notes and the
 * pick are computed from it on demand. A successful create or duplicate ends by loading the new
 * folder, so it becomes the listed one. The two coroutines are static and hold the model through a
 * QPointer, which must be tested after each co_await because the model may be destroyed while the
 * host answers. Both count themselves in m_busy and announce their changes through changed().
 */
#include "features/new_workspace/FolderPickerModel.h"

#include <QCollator>
#include <algorithm>

#include "wire/APIError.h"
#include "wire/JsonReader.h"

namespace varnu {

namespace {

// Empty parts are dropped, so a leading, trailing or doubled slash adds none: "/srv//app/" gives
// "srv" and "app".
QStringList components(const QString& path) {
    return path.split(u'/', Qt::SkipEmptyParts);
}

// The slash added to the root keeps the match on whole components: "/home/dev" covers
// "/home/dev/src" but not "/home/developer". "/" covers nothing; as a base in crumbs() it would
// make the next running path "//srv".
bool covers(const QString& root, const QString& path) {
    if (root == u"/")
        return false;
    return path == root || path.startsWith(root + u'/');
}

}  // namespace

FolderPickerModel::FolderPickerModel(std::shared_ptr<NewWorkspaceCalls> calls, Input input,
                                     QObject* parent)
    : QObject(parent), m_calls(std::move(calls)), m_input(std::move(input)) {}

FolderPickerModel::~FolderPickerModel() = default;

// Blanks inside the name stay: " my app\t" becomes "my app". For a name made of blanks alone,
// start reaches end, the second loop does not run, and the result is empty.
QString FolderPickerModel::trimmedName(const QString& name) {
    qsizetype start = 0;
    qsizetype end = name.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(name.at(start)))
        ++start;
    while (end > start && blank(name.at(end - 1)))
        --end;
    return name.mid(start, end - start);
}

// Expects a name already passed through trimmedName, since " .." would not equal "..". An empty
// name is not refused here; canCreate() and canDuplicate() test for that.
std::optional<QString> FolderPickerModel::refusedName(const QString& trimmed) {
    if (trimmed.contains(u'/'))
        return QStringLiteral(
            "A folder name can't contain \"/\" \u2014 it names one folder, "
            "inside the folder above.");
    if (trimmed == u"." || trimmed == u"..")
        return QStringLiteral("\"") + trimmed +
               QStringLiteral("\" names a folder that is already there. Choose another name.");
    return std::nullopt;
}

void FolderPickerModel::setNewFolderName(const QString& name) {
    // An unchanged name emits nothing, so a text field that writes back on changed() does not
    // loop.
    if (name == m_newFolderName)
        return;
    m_newFolderName = name;
    Q_EMIT changed();
}

void FolderPickerModel::setDuplicateName(const QString& name) {
    if (name == m_duplicateName)
        return;
    m_duplicateName = name;
    Q_EMIT changed();
}

void FolderPickerModel::toggleNewFolder() {
    m_creatingFolder = !m_creatingFolder;
    m_duplicating = false;
    Q_EMIT changed();
}

void FolderPickerModel::toggleDuplicate() {
    m_duplicating = !m_duplicating;
    m_creatingFolder = false;
    // The suggestion fills an empty field only, so text already typed survives closing and
    // reopening the form.
    if (m_duplicateName.isEmpty() && m_current) {
        const QString last = PickedFolder::lastComponentOf(m_current->path);
        m_duplicateName =
            (last.isEmpty() ? QStringLiteral("copy") : last) + QStringLiteral("-copy");
    }
    Q_EMIT changed();
}

// Pairs with one ++m_busy in loadTask or makeTask. The test keeps the count from going below zero.
void FolderPickerModel::endOperation() {
    if (m_busy > 0)
        --m_busy;
}

// Turns a caught exception into the failure to show. An APIError is worded by its status and the
// stage, without the lead; anything else falls out of the try and becomes the lead plus the local
// text.
NewWorkspaceFailure FolderPickerModel::describe(const std::exception_ptr& error,
                                                NewWorkspaceStage stage,
                                                const QString& lead) const {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        // No agent name is given, as the picker starts none; only the spawn_failed message reads
        // it.
        return NewWorkspaceFailure::from(e, stage, {m_input.hostName, QString()});
    } catch (...) {
    }
    return NewWorkspaceFailure::local(lead, NewWorkspaceFailure::localText(error));
}

QCoro::Task<> FolderPickerModel::start() {
    return load(m_input.initialPath.value_or(QString()));
}

QCoro::Task<> FolderPickerModel::load(QString path) {
    return loadTask(QPointer<FolderPickerModel>(this), m_calls, std::move(path));
}

// QCoro tasks start at once, so the busy count and ticket are set before load() returns to its
// caller. Holding the shared pointer by value keeps the calls object alive across the wait even if
// the model goes away.
QCoro::Task<> FolderPickerModel::loadTask(QPointer<FolderPickerModel> self,
                                          std::shared_ptr<NewWorkspaceCalls> calls, QString path) {
    ++self->m_busy;
    self->m_failure.reset();
    // Each listing takes the next number. If A takes 1 and B takes 2, A's late answer finds
    // m_listing at 2 and is dropped, yet still ends its own busy count below.
    const quint64 ticket = ++self->m_listing;
    Q_EMIT self->changed();
    try {
        // An empty path is sent as no path at all, which asks for the host's starting folder.
        QCoro::Task<FSBrowseResponse> read = calls->browse(
            self->m_input.hostId, path.isEmpty() ? std::nullopt : std::optional(path));
        FSBrowseResponse answer = co_await std::move(read);
        if (!self)
            co_return;
        // A listing overtaken by a newer one is not shown.
        if (ticket == self->m_listing) {
            self->m_current = std::move(answer);
            self->m_duplicating = false;
            // Just the first listing shown can open the new-folder form by itself. A failed first
            // load leaves the flag unset, so a later successful one still honours
            // emphasiseNewFolder.
            if (!self->m_didFirstLoad) {
                self->m_didFirstLoad = true;
                self->m_creatingFolder = self->m_input.emphasiseNewFolder;
            } else {
                self->m_creatingFolder = false;
            }
        }
    } catch (...) {
        if (!self)
            co_return;
        self->m_failure = self->describe(std::current_exception(), NewWorkspaceStage::browse(),
                                         QStringLiteral("Couldn't list that folder: "));
    }
    self->endOperation();
    Q_EMIT self->changed();
}

QCoro::Task<> FolderPickerModel::createFolder() {
    return makeTask(QPointer<FolderPickerModel>(this), m_calls, false);
}

QCoro::Task<> FolderPickerModel::duplicateFolder() {
    return makeTask(QPointer<FolderPickerModel>(this), m_calls, true);
}

// Shared body of create and duplicate: check the name, send the request, then list the folder the
// host reports back. The name, stage and lead are chosen once up front by the duplicate flag.
QCoro::Task<> FolderPickerModel::makeTask(QPointer<FolderPickerModel> self,
                                          std::shared_ptr<NewWorkspaceCalls> calls,
                                          bool duplicate) {
    // A duplicate is placed in the parent of the listed folder, so a listing without one cannot be
    // duplicated. The dereference of at.parent below relies on this test.
    if (!self->m_current || (duplicate && !self->m_current->parent))
        co_return;
    const QString name = trimmedName(duplicate ? self->m_duplicateName : self->m_newFolderName);
    const NewWorkspaceStage stage =
        duplicate ? NewWorkspaceStage::duplicateFolder() : NewWorkspaceStage::createFolder();
    const QString lead = duplicate ? QStringLiteral("Couldn't duplicate that folder: ")
                                   : QStringLiteral("Couldn't create that folder: ");
    if (const auto refused = refusedName(name)) {
        // Refused here: the host would be asked for a path, not a name.
        self->m_failure = NewWorkspaceFailure::local(QString(), *refused);
        Q_EMIT self->changed();
        co_return;
    }
    ++self->m_busy;
    self->m_failure.reset();
    Q_EMIT self->changed();
    const FSBrowseResponse at = *self->m_current;
    // Stays empty when the request throws, which is how the code after the try tells failure from
    // success.
    std::optional<QString> made;
    try {
        if (duplicate) {
            QCoro::Task<FSPathResponse> send = calls->duplicateFolder(
                self->m_input.hostId, DuplicateRequest{at.path, *at.parent, name});
            const FSPathResponse answer = co_await std::move(send);
            made = answer.path;
        } else {
            QCoro::Task<FSPathResponse> send =
                calls->makeFolder(self->m_input.hostId, MkdirRequest{at.path, name});
            const FSPathResponse answer = co_await std::move(send);
            made = answer.path;
        }
    } catch (...) {
        if (!self)
            co_return;
        self->m_failure = self->describe(std::current_exception(), stage, lead);
    }
    if (!self)
        co_return;
    self->endOperation();
    // On failure the typed name is kept, so the person can correct it and try again.
    if (!made) {
        Q_EMIT self->changed();
        co_return;
    }
    if (duplicate)
        self->m_duplicateName.clear();
    else
        self->m_newFolderName.clear();
    // This operation has ended and the listing has not begun, so busy() can read false during this
    // signal and turn true again in loadTask.
    Q_EMIT self->changed();
    QCoro::Task<> listing = loadTask(self, calls, *made);
    co_await std::move(listing);
}

// Order is the home folder, the listing's roots, then the extra roots. A repeated root keeps its
// first place, which a sort or a set would lose.
std::vector<QString> FolderPickerModel::allRoots() const {
    std::vector<QString> roots;
    auto add = [&roots](const QString& root) {
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    };
    if (m_current && m_current->homeDir)
        add(*m_current->homeDir);
    if (m_current)
        for (const QString& r : m_current->roots)
            add(r);
    for (const QString& r : m_input.extraRoots)
        add(r);
    return roots;
}

// Starts from the deepest root that covers the path and adds one crumb per component below it.
// With home "/home/dev" and path "/home/dev/src/app", the crumbs are "~", "src" and "app", the
// last leading to "/home/dev/src/app".
std::vector<FolderPickerModel::Crumb> FolderPickerModel::crumbs() const {
    std::vector<Crumb> out;
    if (!m_current || m_current->path.isEmpty())
        return out;
    const QString& path = m_current->path;
    std::optional<QString> base;
    // Roots may nest: for "/srv/app/web", both "/srv" and "/srv/app" cover it, and the longer one
    // wins.
    for (const QString& root : allRoots())
        if (covers(root, path) && (!base || root.size() > base->size()))
            base = root;
    const QStringList parts = components(path);
    QString running;
    qsizetype skip = 0;
    if (base) {
        const bool home = m_current->homeDir && *m_current->homeDir == *base;
        out.push_back({home ? QStringLiteral("~") : *base, *base});
        running = *base;
        // The base is already one crumb, so its components are skipped: two for "/home/dev", and
        // the loop starts at index 2.
        skip = components(*base).size();
    }
    for (qsizetype i = skip; i < parts.size(); ++i) {
        running += u'/' + parts.at(i);
        out.push_back({parts.at(i), running});
    }
    // Reached for "/" itself, which has no components and is not covered by a root.
    if (out.empty())
        out.push_back({QStringLiteral("/"), QStringLiteral("/")});
    return out;
}

QString FolderPickerModel::join(const QString& name) const {
    if (!m_current)
        return name;
    const QString& path = m_current->path;
    // Avoids a double slash at the top: "/" and "src" give "/src", while "/srv" and "src" give
    // "/srv/src".
    return path.endsWith(u'/') ? path + name : path + u'/' + name;
}

std::vector<FSEntry> FolderPickerModel::sortedEntries() const {
    if (!m_current)
        return {};
    std::vector<FSEntry> entries = m_current->entries;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Folders come before files, then names by locale without regard to case. The stable sort
    // leaves names that compare equal in the host's order.
    std::stable_sort(entries.begin(), entries.end(), [&](const FSEntry& a, const FSEntry& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return collator.compare(a.name, b.name) < 0;
    });
    return entries;
}

QStringList FolderPickerModel::marks(const FSBrowseResponse& listing) {
    QStringList out;
    if (listing.isGitRepo)
        out << QStringLiteral("git");
    if (listing.isEmpty)
        out << QStringLiteral("empty");
    return out;
}

std::optional<QString> FolderPickerModel::emptyNote() const {
    // Silent while an operation runs, since m_current may still be the folder being left.
    if (!m_current || busy())
        return std::nullopt;
    if (m_current->entries.empty())
        return QStringLiteral("This folder is empty.");
    const bool anyFolder = std::any_of(m_current->entries.begin(), m_current->entries.end(),
                                       [](const FSEntry& e) { return e.isDir; });
    if (!anyFolder)
        return QStringLiteral("No sub-folders (only files).");
    return std::nullopt;
}

std::optional<PickedFolder> FolderPickerModel::pickable() const {
    if (!m_current)
        return std::nullopt;
    return PickedFolder{m_current->path, m_current->isGitRepo, m_current->isEmpty, std::nullopt};
}

bool FolderPickerModel::canCreate() const {
    // Trims as makeTask does, so a name of blanks alone cannot be submitted.
    return !busy() && !trimmedName(m_newFolderName).isEmpty();
}

bool FolderPickerModel::canDuplicate() const {
    return !busy() && !trimmedName(m_duplicateName).isEmpty();
}

}  // namespace varnu
