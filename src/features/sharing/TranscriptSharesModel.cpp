/*
 * Keeps the lists of conversation shares and runs the requests that change them. Each request runs
 * in a static coroutine that holds a QPointer to the model and checks it after a wait, since the
 * model may be destroyed meanwhile. Reads note the era before asking and store their answer only
 * if clear() has not run since. Accept, end and grant put a key in m_busy, make their call, reload
 * the lists it affects and free the key last.
 */
#include "features/sharing/TranscriptSharesModel.h"

#include "attach/TranscriptShareCopy.h"
#include "platform/Clock.h"
#include "wire/APIError.h"

namespace varnu {

namespace {

// The granter's name for the words of a failed accept: the trimmed name, else the e-mail.
std::optional<QString> sharerOf(const TranscriptShare& share) {
    if (!share.grantedBy)
        return std::nullopt;
    const QString name = share.grantedBy->name.value_or(QString()).trimmed();
    return name.isEmpty() ? share.grantedBy->email : name;
}

QString describe(const std::exception& error) {
    if (const auto* api = dynamic_cast<const APIError*>(&error))
        return api->displayText();
    return QString::fromUtf8(error.what());
}

}  // namespace

TranscriptSharesModel::TranscriptSharesModel(Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock) {}

TranscriptSharesModel::~TranscriptSharesModel() {
    m_poll.cancel();
    m_era.cancel();
}

// Changing the calls leaves the stored lists and the era alone, so a change of person also needs
// clear().
void TranscriptSharesModel::setCalls(std::optional<SharesCalls> calls) {
    m_calls = std::move(calls);
}

std::optional<TranscriptSharesModel::Watchers> TranscriptSharesModel::watchers(
    const QString& workspaceId) const {
    const auto it = m_watchers.constFind(workspaceId);
    if (it == m_watchers.constEnd())
        return std::nullopt;
    return *it;
}

std::vector<TranscriptShare> TranscriptSharesModel::openable() const {
    std::vector<TranscriptShare> out;
    for (const TranscriptShare& s : m_sharedWithMe)
        if (s.isOpenable())
            out.push_back(s);
    return out;
}

std::optional<TranscriptShare> TranscriptSharesModel::shareOnWorkspace(
    const QString& workspaceId) const {
    for (const TranscriptShare& s : m_sharedWithMe)
        if (s.workspaceId == workspaceId)
            return s;
    return std::nullopt;
}

void TranscriptSharesModel::setShared(std::vector<TranscriptShare> shares) {
    // Compared before the move empties the argument. m_hasLoaded takes part so that a first answer
    // without shares still counts as a change: the list stays empty, but hasLoaded() turns true
    // and changed() fires.
    const bool same = shares == m_sharedWithMe && m_hasLoaded;
    m_sharedWithMe = std::move(shares);
    m_hasLoaded = true;
    if (!same)
        Q_EMIT changed();
}

void TranscriptSharesModel::setWatchers(const QString& workspaceId, Watchers entry) {
    const auto it = m_watchers.constFind(workspaceId);
    if (it != m_watchers.constEnd() && *it == entry)
        return;
    m_watchers.insert(workspaceId, std::move(entry));
    Q_EMIT changed();
}

void TranscriptSharesModel::take(const QString& key) {
    m_busy.insert(key);
    Q_EMIT changed();
}

void TranscriptSharesModel::release(const QString& key) {
    // clear() may have removed the key while the request ran; then there is nothing to free and no
    // signal goes out.
    if (m_busy.remove(key))
        Q_EMIT changed();
}

void TranscriptSharesModel::clear() {
    // Retires the era, so that a load still waiting finds its ticket stale and cannot put old rows
    // back into the emptied store.
    m_era.cancel();
    // Worked out before the fields are reset; afterwards they would look empty and the signal
    // would be lost.
    const bool empty =
        m_sharedWithMe.empty() && !m_hasLoaded && m_watchers.isEmpty() && m_busy.isEmpty();
    m_sharedWithMe.clear();
    m_hasLoaded = false;
    m_watchers.clear();
    m_busy.clear();
    if (!empty)
        Q_EMIT changed();
}

void TranscriptSharesModel::start() {
    m_polling = true;
    const Generation::Ticket ticket = m_poll.begin();
    detach(runPoll(QPointer<TranscriptSharesModel>(this), ticket), "shares poll");
}

void TranscriptSharesModel::stop() {
    m_polling = false;
    m_poll.cancel();
}

QCoro::Task<> TranscriptSharesModel::runPoll(QPointer<TranscriptSharesModel> self,
                                             Generation::Ticket ticket) {
    // The pause starts once the refresh has ended, so two refreshes of one loop never overlap. If
    // a refresh takes 3 s, the next begins 23 s after it began. A loop asleep at stop() finds its
    // ticket stale when the pause ends, and leaves.
    while (self && self->m_poll.isCurrent(ticket)) {
        QCoro::Task<> refreshing = self->refresh();
        co_await std::move(refreshing);
        if (!self || !self->m_poll.isCurrent(ticket))
            co_return;
        // Counted through a suspend of the computer: on waking after the pause, it polls.
        QCoro::Task<> waiting = self->m_clock.sleepContinuous(kPoll);
        co_await std::move(waiting);
    }
}

QCoro::Task<> TranscriptSharesModel::refresh() {
    return runRefresh(QPointer<TranscriptSharesModel>(this));
}

QCoro::Task<> TranscriptSharesModel::runRefresh(QPointer<TranscriptSharesModel> self) {
    if (!self || !self->m_calls || !self->m_calls->mine)
        co_return;
    // Taken before the request leaves, so that an answer arriving after clear() can be told from a
    // current one.
    const Generation::Ticket era = self->m_era.current();
    try {
        QCoro::Task<std::vector<TranscriptShare>> call = self->m_calls->mine();
        std::vector<TranscriptShare> shares = co_await std::move(call);
        if (self && self->m_era.isCurrent(era))
            self->setShared(std::move(shares));
    } catch (const APIError& e) {
        // A refused list is an empty one; any other failure keeps the last list.
        if (self && self->m_era.isCurrent(era) && (e.status == 403 || e.status == 404))
            self->setShared({});
    } catch (...) {
    }
}

QCoro::Task<> TranscriptSharesModel::loadWatchers(QString workspaceId) {
    return runLoadWatchers(QPointer<TranscriptSharesModel>(this), std::move(workspaceId));
}

QCoro::Task<> TranscriptSharesModel::runLoadWatchers(QPointer<TranscriptSharesModel> self,
                                                     QString workspaceId) {
    if (!self || !self->m_calls || !self->m_calls->readers)
        co_return;
    const Generation::Ticket era = self->m_era.current();
    // Saved before the wait, so a failed reload keeps the last rows. With two readers listed and a
    // reload that fails with status 500, the entry still has both rows and gains a failure
    // sentence.
    const Watchers previous = self->watchers(workspaceId).value_or(Watchers{});
    Watchers next;
    try {
        QCoro::Task<std::vector<TranscriptShare>> call = self->m_calls->readers(workspaceId);
        next.rows = co_await std::move(call);
        next.loaded = true;
    } catch (const APIError& e) {
        // A cancelled request says nothing about the readers, so the stored entry stays as it was.
        if (e.isCancelled())
            co_return;
        next.loaded = true;
        // A refusal drops the old rows: next.rows is still empty here, and notMine tells this
        // entry apart from a workspace without readers.
        if (e.status == 403) {
            next.notMine = true;
        } else {
            next.rows = previous.rows;
            next.notMine = previous.notMine;
            next.failure = e.displayText();
        }
    } catch (const std::exception& e) {
        next.rows = previous.rows;
        next.notMine = previous.notMine;
        next.loaded = true;
        next.failure = QString::fromUtf8(e.what());
    }
    if (self && self->m_era.isCurrent(era))
        self->setWatchers(workspaceId, std::move(next));
}

QCoro::Task<std::optional<QString>> TranscriptSharesModel::accept(TranscriptShare share) {
    return runAccept(QPointer<TranscriptSharesModel>(this), std::move(share));
}

QCoro::Task<std::optional<QString>> TranscriptSharesModel::runAccept(
    QPointer<TranscriptSharesModel> self, TranscriptShare share) {
    // The share's id in m_busy is the lock: a second accept or end of the same share returns here
    // with no sentence and sends nothing.
    if (!self || !self->m_calls || !self->m_calls->accept || self->m_busy.contains(share.id))
        co_return std::nullopt;
    const QString key = share.id;
    self->take(key);
    std::optional<QString> sentence;
    // Stays true after an APIError, so the list is read again after a refusal too. Any other
    // exception turns it off and the list stands.
    bool refresh = true;
    try {
        QCoro::Task<> call = self->m_calls->accept(share.id);
        co_await std::move(call);
    } catch (const APIError& e) {
        sentence = TranscriptShareCopy::acceptFailure(e, sharerOf(share));
    } catch (const std::exception& e) {
        sentence = QString::fromUtf8(e.what());
        refresh = false;
    }
    if (self && refresh) {
        QCoro::Task<> refreshing = self->refresh();
        co_await std::move(refreshing);
    }
    // Freed after the reload. Until the new list is in, the store still shows the share as it was,
    // and a second click would send the request again.
    if (self)
        self->release(key);
    co_return sentence;
}

QCoro::Task<std::optional<QString>> TranscriptSharesModel::end(TranscriptShare share) {
    return runEnd(QPointer<TranscriptSharesModel>(this), std::move(share));
}

QCoro::Task<std::optional<QString>> TranscriptSharesModel::runEnd(
    QPointer<TranscriptSharesModel> self, TranscriptShare share) {
    if (!self || !self->m_calls || !self->m_calls->end || self->m_busy.contains(share.id))
        co_return std::nullopt;
    const QString key = share.id;
    self->take(key);
    std::optional<QString> sentence;
    try {
        QCoro::Task<> call = self->m_calls->end(share.id);
        co_await std::move(call);
    } catch (const std::exception& e) {
        sentence = describe(e);
    }
    // Unlike accept, an end that failed reloads nothing.
    if (self && !sentence) {
        QCoro::Task<> refreshing = self->refresh();
        co_await std::move(refreshing);
        // Only a readers list already shown is loaded again.
        if (self && self->m_watchers.contains(share.workspaceId)) {
            QCoro::Task<> loading = self->loadWatchers(share.workspaceId);
            co_await std::move(loading);
        }
    }
    if (self)
        self->release(key);
    co_return sentence;
}

QCoro::Task<TranscriptSharesModel::GrantAnswer> TranscriptSharesModel::grant(
    QString workspaceId, QString email, TranscriptShareScope scope) {
    return runGrant(QPointer<TranscriptSharesModel>(this), std::move(workspaceId), std::move(email),
                    scope);
}

QCoro::Task<TranscriptSharesModel::GrantAnswer> TranscriptSharesModel::runGrant(
    QPointer<TranscriptSharesModel> self, QString workspaceId, QString email,
    TranscriptShareScope scope) {
    using Kind = GrantAnswer::Kind;
    // Checked before the address, so an empty address with nobody signed in answers notSent, not
    // failed.
    if (!self || !self->m_calls || !self->m_calls->grant)
        co_return GrantAnswer{Kind::notSent, QString::fromUtf8(kSignedOut)};
    const QString address = email.trimmed();
    if (address.isEmpty())
        co_return GrantAnswer{Kind::failed, QString::fromUtf8(kEmptyAddress)};
    // The key is the workspace, as there is no share id before a grant. Two grants of one
    // workspace cannot run at once; grants of two workspaces can.
    if (self->m_busy.contains(workspaceId))
        co_return GrantAnswer{Kind::notSent, QString::fromUtf8(kGrantInFlight)};
    self->take(workspaceId);
    std::optional<QString> sentence;
    try {
        QCoro::Task<> call = self->m_calls->grant(
            workspaceId, GrantTranscriptShareRequest{address, transcriptShareScopeRaw(scope)});
        co_await std::move(call);
    } catch (const APIError& e) {
        sentence = TranscriptShareCopy::grantFailure(e, address);
    } catch (const std::exception& e) {
        sentence = QString::fromUtf8(e.what());
    }
    // The readers are reloaded before the key is freed and the answer given, so a caller told
    // `granted` need not load them itself.
    if (self && !sentence) {
        QCoro::Task<> loading = self->loadWatchers(workspaceId);
        co_await std::move(loading);
    }
    if (self)
        self->release(workspaceId);
    if (sentence)
        co_return GrantAnswer{Kind::failed, *sentence};
    co_return GrantAnswer{};
}

}  // namespace varnu
