/*
 * Drives a folder browser with a file preview beside it. Each navigation starts a listing
 * coroutine and a deadline coroutine that share one ticket; the first to finish settles the phase,
 * and the other sees a stale ticket or a changed phase and leaves without touching anything.
 * Previews work the same way under a separate generation, so a listing and a read can be dropped
 * independently. The listing is kept in the host's order, and filtering and sorting happen when
 * the view asks for its rows. Views follow the state through the changed signal.
 */
#include "features/files/FilesModel.h"

#include <QCollator>
#include <QPointer>
#include <algorithm>

#include "platform/Clock.h"
#include "wire/APIError.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

namespace {

const QString kNoFolderNote = QStringLiteral("This workspace doesn't record a folder, so this is ");

}  // namespace

// Without a YouAre the identity stays unmapped. "pending" and "disabled" become notApproved and
// keep the status for the failure text; any other status counts as mapped and carries the uid.
FilesModel::Context FilesModel::Context::of(const Workspace& workspace,
                                            const std::optional<YouAre>& youAre) {
    Context c{workspace.agentHostId, workspace.agentHostHostname, workspace.path,
              FilesIdentity::unmapped()};
    if (youAre) {
        if (youAre->status == u"pending" || youAre->status == u"disabled")
            c.identity = FilesIdentity::notApproved(youAre->username, youAre->status);
        else
            c.identity = FilesIdentity::mapped(youAre->username, youAre->uid);
    }
    return c;
}

FilesModel::FilesModel(List list, Read read, Clock& clock, Context context, QObject* parent)
    : QObject(parent),
      m_list(std::move(list)),
      m_read(std::move(read)),
      m_clock(clock),
      m_context(std::move(context)) {}

// An exact, case-sensitive match. It is applied as a listing arrives, so these names are also
// absent from the folder count and can't be selected.
bool FilesModel::hiddenName(const QString& name) {
    return name == u".git" || name == u".varnu-exit";
}

// Like the other view settings, this only signals: the rows are sorted again when next asked for,
// without a new request. An unchanged value stays silent.
void FilesModel::setSort(FilesSort sort) {
    if (m_sort != sort) {
        m_sort = sort;
        Q_EMIT changed();
    }
}

void FilesModel::setSortAscending(bool ascending) {
    if (m_sortAscending != ascending) {
        m_sortAscending = ascending;
        Q_EMIT changed();
    }
}

void FilesModel::setFilter(const QString& filter) {
    if (m_filter != filter) {
        m_filter = filter;
        Q_EMIT changed();
    }
}

// Moves the selection only. Loading the preview is left to selectionChanged, which has to be
// called afterwards.
void FilesModel::setSelection(std::optional<QString> name) {
    if (m_selection != name) {
        m_selection = std::move(name);
        Q_EMIT changed();
    }
}

// A workspace with a root path opens it on the project route. Without one the host route is used
// with an empty path, which lists the host's home, and the note tells the person why. The route
// must be set before navigating, because the request reads it.
void FilesModel::start(const Context& context) {
    m_context = context;
    QString folder;
    if (!m_context.rootPath.isEmpty()) {
        m_route = FilesRoute::project;
        m_routeNote.reset();
        folder = m_context.rootPath;
    } else {
        m_route = FilesRoute::host;
        m_routeNote = kNoFolderNote + m_context.hostLabel + QStringLiteral("'s home.");
    }
    navigate(folder, true);
}

// With the same host and root the context is swapped without a new listing, so a changed identity
// shows up in later failure texts. A new root on the same host navigates there and keeps the
// history.
void FilesModel::update(const Context& context) {
    // A new host also forgets where the browser was on the old one.
    const bool restart =
        context.hostId != m_context.hostId || context.rootPath != m_context.rootPath;
    const bool newHost = context.hostId != m_context.hostId;
    m_context = context;
    if (!restart) {
        Q_EMIT changed();
        return;
    }
    // Has to run before start, which records its folder in the history: with the list empty and
    // the cursor at -1, that folder becomes entry 0.
    if (newHost) {
        m_history.clear();
        m_cursor = -1;
        m_entries.clear();
        m_listedPath.clear();
        m_serverParent.reset();
        m_homeDir.reset();
        m_isGitRepo = false;
        m_failure.reset();
    }
    start(context);
}

// Emits nothing itself; its callers go on to a listing, which does. Cancelling matters as much as
// resetting the phase, because a read in flight checks only its ticket before it writes its
// result.
void FilesModel::clearPreview() {
    m_selection.reset();
    m_previewPhase = PreviewNone{};
    m_previews.cancel();
}

// Recording from the middle of the history drops what lay ahead. With a, b, c and the cursor on a,
// opening d trims the list to a, then gives a, d with the cursor on d.
void FilesModel::navigate(const QString& path, bool record) {
    if (record) {
        if (m_cursor >= 0 && m_cursor < int(m_history.size()) - 1)
            m_history.resize(size_t(m_cursor) + 1);
        m_history.push_back(path);
        m_cursor = int(m_history.size()) - 1;
    }
    clearPreview();
    beginListing(path);
}

// Moves the cursor without recording, so the entries ahead remain for goForward. The test covers
// both an empty history (-1) and the first entry (0).
void FilesModel::goBack() {
    if (m_cursor < 1)
        return;
    --m_cursor;
    clearPreview();
    beginListing(m_history[size_t(m_cursor)]);
}

void FilesModel::goForward() {
    if (!canGoForward())
        return;
    ++m_cursor;
    clearPreview();
    beginListing(m_history[size_t(m_cursor)]);
}

// Lists the same path again and leaves history, selection and preview alone.
void FilesModel::refresh() {
    beginListing(m_path);
}

// On the host route the server names the parent. On the project route it is worked out from the
// path and stops at the root: with root /srv/app, /srv/app/src leads to /srv/app, which itself has
// no parent.
std::optional<QString> FilesModel::parent() const {
    if (m_route == FilesRoute::host)
        return m_serverParent;
    if (m_context.rootPath.isEmpty() || m_path == m_context.rootPath)
        return std::nullopt;
    const std::optional<QString> p = FilesPath::parent(m_path);
    if (p && FilesPath::isInside(*p, m_context.rootPath))
        return p;
    return std::nullopt;
}

bool FilesModel::canOpen(const FilesCrumb& crumb) const {
    if (m_route == FilesRoute::host)
        return true;
    return !m_context.rootPath.isEmpty() && FilesPath::isInside(crumb.path, m_context.rootPath);
}

// The history holds paths without their route, so entries from the project route would be replayed
// against the host. It is therefore cleared and begins again at the current path.
void FilesModel::switchToHostRoute() {
    m_route = FilesRoute::host;
    m_routeNote = QStringLiteral("Browsing ") + m_context.hostLabel +
                  QStringLiteral(" directly — the agent's own clamp, not the project folder.");
    m_history.clear();
    m_cursor = -1;
    m_serverParent.reset();
    navigate(m_path, true);
}

// Goes to the project root rather than staying put, since the path reached on the host route may
// lie outside the project.
void FilesModel::backToProjectRoute() {
    if (m_context.rootPath.isEmpty())
        return;
    m_route = FilesRoute::project;
    m_routeNote.reset();
    m_history.clear();
    m_cursor = -1;
    m_serverParent.reset();
    navigate(m_context.rootPath, true);
}

// Common to all navigation. The old entries stay while the new folder loads, so m_path can be
// ahead of m_listedPath until an answer arrives.
void FilesModel::beginListing(const QString& path) {
    m_path = path;
    const Generation::Ticket ticket = m_listing.begin();
    m_phase = Phase::loading;
    m_failure.reset();
    Q_EMIT changed();
    detach(listTask(ticket, path), "file listing");
    detach(listGiveUp(ticket), "file listing deadline");
}

// The path is taken by value because the coroutine outlives the call that started it.
QCoro::Task<> FilesModel::listTask(Generation::Ticket ticket, QString requested) {
    QPointer<FilesModel> self(this);
    std::optional<FSBrowseResponse> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<FSBrowseResponse> call = m_list(m_route, m_context.hostId, requested);
        answer = co_await std::move(call);
    } catch (...) {
        error = std::current_exception();
    }
    // The model may have been destroyed during the wait, so the pointer is tested before any
    // member is read. A stale ticket means another listing, the deadline or stopWaiting has taken
    // over.
    if (!self || !m_listing.isCurrent(ticket))
        co_return;
    if (answer) {
        apply(*answer, requested);
    } else {
        const bool unauthorised = APIError::isUnauthorised(error);
        // The client has already renewed the session and retried: a 401 is for the session
        // layer to act on, not a folder failure.
        if (unauthorised) {
            m_phase = Phase::idle;
        } else {
            m_phase = Phase::failed;
            m_failure = describe(error, requested);
        }
    }
    Q_EMIT changed();
}

QCoro::Task<> FilesModel::listGiveUp(Generation::Ticket ticket) {
    QPointer<FilesModel> self(this);
    QCoro::Task<> wait = m_clock.sleep(kListingGiveUp);
    co_await std::move(wait);
    // An answered listing leaves its ticket current, so the phase is checked too; otherwise the
    // deadline would turn a loaded folder into a failed one.
    if (!self || !m_listing.isCurrent(ticket) || m_phase != Phase::loading)
        co_return;
    // Makes the ticket stale, so that an answer arriving after this can't replace the failure.
    m_listing.cancel();
    m_phase = Phase::failed;
    m_failure = FilesFailure::gaveUp(kListingGiveUp.count() / 1000, m_context.hostLabel);
    Q_EMIT changed();
}

void FilesModel::apply(const FSBrowseResponse& answer, const QString& requested) {
    // The host's own path wins over the requested one. This is how an empty request for the home
    // folder becomes a real path.
    m_path = answer.path.isEmpty() ? requested : answer.path;
    // Names the folder that the entries belong to. Opening or previewing an entry joins its name
    // to this and not to m_path, which may already point at the next folder.
    m_listedPath = m_path;
    m_entries.clear();
    for (const FSEntry& e : answer.entries) {
        if (!hiddenName(e.name))
            m_entries.push_back(e);
    }
    m_serverParent = answer.parent;
    if (answer.homeDir)
        m_homeDir = answer.homeDir;
    m_isGitRepo = answer.isGitRepo;
    m_phase = Phase::loaded;
    m_failure.reset();
    // Replaces the visited entry with the path the host reported, so that going back to a home
    // folder asks for it by its real path.
    if (m_cursor >= 0 && m_cursor < int(m_history.size()))
        m_history[size_t(m_cursor)] = m_path;
}

FilesFailure FilesModel::describe(const std::exception_ptr& error, const QString& target) const {
    return FilesFailure::describe(error, m_context.hostLabel, m_context.identity, m_route, target);
}

void FilesModel::stopWaiting() {
    if (m_phase != Phase::loading)
        return;
    m_listing.cancel();
    // Entries from the previous listing are still there to show, so the phase returns to loaded;
    // with none it goes to idle.
    m_phase = m_entries.empty() ? Phase::idle : Phase::loaded;
    Q_EMIT changed();
}

// Filters, then sorts, and leaves the stored listing untouched. The filter loses spaces and tabs
// at both ends and matches anywhere in the name, ignoring case.
std::vector<FSEntry> FilesModel::visibleEntries() const {
    QString q = m_filter;
    while (!q.isEmpty() && (q.front() == u' ' || q.front() == u'\t'))
        q.remove(0, 1);
    while (!q.isEmpty() && (q.back() == u' ' || q.back() == u'\t'))
        q.chop(1);
    q = q.toLower();
    std::vector<FSEntry> out;
    out.reserve(m_entries.size());
    for (const FSEntry& e : m_entries) {
        if (q.isEmpty() || e.name.toLower().contains(q))
            out.push_back(e);
    }
    // The person's language orders names; without one (the C locale), English does.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    // Digits compare as numbers, so "file2" comes before "file10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sort keys once: the collator's keys make a 10,000-entry folder cheap to order.
    std::vector<std::pair<QCollatorSortKey, size_t>> keys;
    keys.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        keys.emplace_back(collator.sortKey(out[i].name), i);
    // Indices are sorted instead of the entries, because keys[i] belongs to out[i] and moving
    // entries during the sort would break that pairing.
    std::vector<size_t> order(out.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const bool up = m_sortAscending;
    const FilesSort key = m_sort;
    auto nameCompare = [&](size_t a, size_t b) { return keys[a].first.compare(keys[b].first); };
    std::stable_sort(order.begin(), order.end(), [&](size_t ia, size_t ib) {
        const FSEntry& a = out[ia];
        const FSEntry& b = out[ib];
        // Folders come first whichever way the sort runs.
        if (a.isDir != b.isDir)
            return a.isDir;
        switch (key) {
            case FilesSort::name: {
                const int c = nameCompare(ia, ib);
                // Names that compare equal, such as "a" and "A", must yield false both ways to
                // keep the ordering valid; the stable sort then leaves them in the host's order.
                if (c == 0)
                    return false;
                return up ? c < 0 : c > 0;
            }
            case FilesSort::size:
                if (a.size != b.size)
                    return up ? a.size < b.size : a.size > b.size;
                break;
            case FilesSort::modified:
                // Entries without a time go last in both directions. Two of them fall through to
                // the name.
                if (!a.mtime && !b.mtime)
                    break;
                if (!a.mtime)
                    return false;
                if (!b.mtime)
                    return true;
                if (*a.mtime != *b.mtime)
                    return up ? *a.mtime < *b.mtime : *a.mtime > *b.mtime;
                break;
        }
        // Ties on size or time are broken by name, ascending even when the sort is descending.
        return nameCompare(ia, ib) < 0;
    });
    std::vector<FSEntry> sorted;
    sorted.reserve(out.size());
    for (size_t i : order)
        sorted.push_back(std::move(out[i]));
    return sorted;
}

// Counts over the whole listing, whatever the filter hides.
int FilesModel::folderCount() const {
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const FSEntry& e) { return e.isDir; }));
}

// Looks the name up in the current listing, so a selection whose entry vanished in a refresh gives
// nothing.
std::optional<FSEntry> FilesModel::selectedEntry() const {
    if (!m_selection)
        return std::nullopt;
    for (const FSEntry& e : m_entries) {
        if (e.name == *m_selection)
            return e;
    }
    return std::nullopt;
}

// Opens a folder or previews a file. The name comes from the host, so it is checked before it is
// joined to a path; one that isn't plain is refused even for a folder.
void FilesModel::activate(FSEntry entry) {
    if (!FilesPath::isPlainName(entry.name)) {
        m_selection = entry.name;
        refuseName(entry);
        return;
    }
    if (entry.isDir) {
        navigate(FilesPath::join(m_listedPath, entry.name), true);
        return;
    }
    m_selection = entry.name;
    preview(entry);
}

void FilesModel::selectionChanged() {
    const std::optional<FSEntry> entry = selectedEntry();
    if (!entry)
        return;
    if (!FilesPath::isPlainName(entry->name)) {
        refuseName(*entry);
        return;
    }
    if (entry->isDir)
        return;
    // A file already loading, shown, refused or failed under this path isn't requested again.
    // Activating it does start a new read.
    if (previewedPath() == FilesPath::join(m_listedPath, entry->name))
        return;
    preview(*entry);
}

// Any phase added besides PreviewNone needs a path member, or this won't compile.
std::optional<QString> FilesModel::previewedPath() const {
    return std::visit(
        [](const auto& phase) -> std::optional<QString> {
            using T = std::decay_t<decltype(phase)>;
            if constexpr (std::is_same_v<T, PreviewNone>)
                return std::nullopt;
            else
                return phase.path;
        },
        m_previewPhase);
}

void FilesModel::refuseName(const FSEntry& entry) {
    // The name is not joined to anything: the refusal is filed under the bare name.
    m_previews.cancel();
    m_previewPhase = PreviewRefused{entry.name, FilesRefusal::unsafeName(entry.name)};
    Q_EMIT changed();
}

void FilesModel::preview(FSEntry entry) {
    if (!FilesPath::isPlainName(entry.name)) {
        refuseName(entry);
        return;
    }
    if (entry.isDir)
        return;
    const QString target = FilesPath::join(m_listedPath, entry.name);
    // Some files can be refused from the listing alone, without a request. The earlier read is
    // cancelled first, or its answer would overwrite the refusal.
    if (const std::optional<FilesRefusal> refusal = FilesRefusal::before(entry)) {
        m_previews.cancel();
        m_previewPhase = PreviewRefused{target, *refusal};
        Q_EMIT changed();
        return;
    }
    const Generation::Ticket ticket = m_previews.begin();
    m_previewPhase = PreviewLoading{target};
    Q_EMIT changed();
    detach(readTask(ticket, entry, target), "file preview");
    detach(readGiveUp(ticket, target), "file preview deadline");
}

void FilesModel::stopPreviewWaiting() {
    if (!std::holds_alternative<PreviewLoading>(m_previewPhase))
        return;
    m_previews.cancel();
    m_previewPhase = PreviewNone{};
    Q_EMIT changed();
}

// Entry and target are copies, as the listing may be replaced while the read is in flight.
QCoro::Task<> FilesModel::readTask(Generation::Ticket ticket, FSEntry entry, QString target) {
    QPointer<FilesModel> self(this);
    std::optional<FSFileResponse> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<FSFileResponse> call = m_read(m_context.hostId, target);
        answer = co_await std::move(call);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !m_previews.isCurrent(ticket))
        co_return;
    if (!answer) {
        const bool unauthorised = APIError::isUnauthorised(error);
        // A 401 has outlived the client's renewal: the session is over, and waiting out the
        // give-up would only show a wrong reason later. End the preview now.
        if (unauthorised) {
            m_previews.cancel();
            m_previewPhase = PreviewNone{};
        } else {
            m_previewPhase = PreviewFailed{target, describe(error, target)};
        }
        Q_EMIT changed();
        co_return;
    }
    // The host is asked for the first 512 KiB; one that sends more is cut here, so the view
    // never holds more than it would lay out for an honest one.
    QString content = std::move(answer->content);
    bool clipped = false;
    // A value comes back only when the content had to be cut; otherwise the content stays as it
    // was.
    if (std::optional<QString> start = FilesPreview::clipped(content, kFilePreviewMaxBytes)) {
        content = std::move(*start);
        clipped = true;
    }
    // Limits the characters before converting, so a large file isn't encoded in full. Each UTF-16
    // unit yields at least one byte, so that many units are enough to fill the sniffed bytes.
    const QByteArray head = QStringView(content).left(kSniffBytes).toUtf8().left(kSniffBytes);
    // Either sign is enough: the host says binary, or a zero byte turns up near the start.
    const bool binary =
        (answer->encoding && answer->encoding->toLower() == u"binary") || head.contains('\0');
    if (binary) {
        m_previewPhase = PreviewRefused{
            target, FilesRefusal::binary(entry.name, answer->size ? answer->size : entry.size)};
    } else {
        FilesPreview preview = FilesPreview::make(
            answer->path.isEmpty() ? target : answer->path, entry.name, std::move(content),
            answer->size ? answer->size : std::optional<qint64>(entry.size), false, entry.mtime);
        // Set after the preview is made because its byte count is one of three signs of a cut,
        // beside the host's flag and the clip above. A count equal to the limit is treated as cut.
        preview.truncated = answer->truncated || clipped || preview.bytes >= kFilePreviewMaxBytes;
        m_previewPhase = std::move(preview);
    }
    Q_EMIT changed();
}

QCoro::Task<> FilesModel::readGiveUp(Generation::Ticket ticket, QString target) {
    QPointer<FilesModel> self(this);
    QCoro::Task<> wait = m_clock.sleep(kPreviewGiveUp);
    co_await std::move(wait);
    // A finished read keeps its ticket current, so only a preview that is still loading may be
    // turned into a failure.
    if (!self || !m_previews.isCurrent(ticket) ||
        !std::holds_alternative<PreviewLoading>(m_previewPhase))
        co_return;
    m_previews.cancel();
    m_previewPhase = PreviewFailed{
        target, FilesFailure::gaveUp(kPreviewGiveUp.count() / 1000, m_context.hostLabel)};
    Q_EMIT changed();
}

}  // namespace varnu
