/*
 * Loads one host folder at a time and keeps what the browser shows: the listing, the selection,
 * and the loading and error state. load takes a generation ticket and starts run, which awaits the
 * listing call and writes its outcome back only while that ticket is current. The listing and
 * selection survive a failed load, so the previous folder stays usable beside the error. Views
 * read the getters after changed(), and sorted and pathOf prepare the entries of a listing for
 * display and choice.
 */
#include "features/uploads/HostFileBrowserModel.h"

#include <algorithm>

#include "features/files/FilesTypes.h"

namespace varnu {

HostFileBrowserModel::HostFileBrowserModel(std::shared_ptr<FilesCalls> calls, QString hostId,
                                           QString hostname, QObject* parent)
    : QObject(parent),
      m_calls(std::move(calls)),
      m_hostId(std::move(hostId)),
      m_hostname(std::move(hostname)) {}

void HostFileBrowserModel::load(std::optional<QString> path, bool fallingBackToHome) {
    // Beginning a new generation makes the ticket of an earlier request stale; that request still
    // runs to its end, but its answer is dropped.
    const Generation::Ticket ticket = m_generation.begin();
    m_loading = true;
    m_errorText.reset();
    m_failedPath.reset();
    Q_EMIT changed();
    // With no path the request is already for the home folder, so there is nothing to fall back
    // to.
    const bool mayFallBack = fallingBackToHome && path.has_value();
    detach(run(this, ticket, std::move(path), mayFallBack), "host folder listing");
}

QCoro::Task<> HostFileBrowserModel::run(QPointer<HostFileBrowserModel> self,
                                        Generation::Ticket ticket, std::optional<QString> path,
                                        bool mayFallBack) {
    for (;;) {
        // This copy keeps the calls object alive through the await even if the model is destroyed.
        // Reading self is sound here: the first pass runs from load, and a repeat follows the
        // check below with no suspension between.
        std::shared_ptr<FilesCalls> calls = self->m_calls;
        std::optional<FSBrowseResponse> answer;
        std::optional<APIError> apiError;
        bool otherError = false;
        try {
            QCoro::Task<FSBrowseResponse> listing =
                calls->list(FilesRoute::host, self->m_hostId, path.value_or(QString()));
            answer = co_await std::move(listing);
        } catch (const APIError& e) {
            apiError = e;
        } catch (...) {
            otherError = true;
        }
        // The model may have been destroyed or asked for another folder during the await, so
        // nothing of self is touched before this test.
        if (!self || !self->m_generation.isCurrent(ticket))
            co_return;
        if (answer) {
            self->m_listing = std::move(answer);
            // The selection is a name within the old folder and would mean nothing, or another
            // file, in the new one.
            self->m_selectedName.reset();
            self->m_loading = false;
            Q_EMIT self->changed();
            co_return;
        }
        // Only an APIError leads to the home folder; another exception is reported at once.
        if (apiError && mayFallBack) {
            // The start folder is tried once; the home folder follows and the first failure
            // is never shown.
            mayFallBack = false;
            path.reset();
            continue;
        }
        self->m_loading = false;
        // After a fallback path is empty, so the folder named as failed is the home folder of the
        // last listing, or none if nothing has loaded yet.
        self->m_failedPath = path              ? path
                             : self->m_listing ? self->m_listing->homeDir
                                               : std::nullopt;
        self->m_errorText = apiError ? self->describe(*apiError)
                                     : QStringLiteral("Couldn't list this folder. Try again.");
        (void)otherError;
        Q_EMIT self->changed();
        co_return;
    }
}

std::optional<QString> HostFileBrowserModel::failedName() const {
    if (!m_failedPath || m_failedPath->isEmpty())
        return std::nullopt;
    QString trimmed = *m_failedPath;
    // "/var/log/" is cut to "/var/log" and gives "log". A lone "/" is kept by the size test,
    // leaves an empty last part, and is returned whole.
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const QString last = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    return last.isEmpty() ? *m_failedPath : last;
}

void HostFileBrowserModel::select(std::optional<QString> name) {
    if (name == m_selectedName)
        return;
    m_selectedName = std::move(name);
    Q_EMIT changed();
}

std::optional<FSEntry> HostFileBrowserModel::selectedEntry() const {
    if (!m_listing || !m_selectedName)
        return std::nullopt;
    // The selection is held by name and looked up on each call, so a name that the listing lacks
    // gives none.
    for (const FSEntry& e : m_listing->entries)
        if (e.name == *m_selectedName)
            return e;
    return std::nullopt;
}

std::optional<QString> HostFileBrowserModel::pathOf(const FSEntry& entry) const {
    if (!FilesPath::isPlainName(entry.name))
        return std::nullopt;
    return FilesPath::join(m_listing ? m_listing->path : QString(), entry.name);
}

namespace {
// As file managers order names: without regard to case, runs of digits by their value.
int naturalCompare(const QString& a, const QString& b) {
    // Walks both names in step: where both have a digit, whole runs are compared, otherwise single
    // characters. "file10" against "file9" compares the runs "10" and "9", and the longer run
    // makes "file10" the later one.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            // Leading zeros are dropped but one digit is kept, so "007" equals "7" and "000"
            // becomes "0".
            while (da.size() > 1 && da.front() == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.mid(1);
            // Without leading zeros the longer run is the larger number. Comparing lengths and
            // then digits avoids converting to an integer, which a long run could overflow.
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        const int c =
            QString::localeAwareCompare(a.mid(i, 1).toCaseFolded(), b.mid(j, 1).toCaseFolded());
        if (c != 0)
            return c;
        ++i;
        ++j;
    }
    // One name is used up here: the one with characters left sorts later, so "a" comes before
    // "a1". Names such as "a01" and "a1" compare equal.
    return (a.size() - i > 0) - (b.size() - j > 0);
}
}  // namespace

std::vector<FSEntry> HostFileBrowserModel::sorted(std::vector<FSEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const FSEntry& a, const FSEntry& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return naturalCompare(a.name, b.name) < 0;
    });
    return entries;
}

QString HostFileBrowserModel::describe(const APIError& error) const {
    switch (error.status) {
        case 0:
            return QStringLiteral("Can't reach Varnu. Check your connection, then try again.");
        case 403:
            return QStringLiteral(
                "This agent doesn't allow browsing there. An owner can add the "
                "folder under Browse roots.");
        case 412:
            return QStringLiteral(
                "You're not registered on this host yet. Ask an admin to map "
                "you to a UNIX user under Manage users.");
        case 504:
            return QStringLiteral("The agent on ") + m_hostname +
                   QStringLiteral(" didn't answer. Check it's online, then try again.");
        default:
            return error.displayText();
    }
}

}  // namespace varnu
