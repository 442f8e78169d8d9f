/*
 * Keeps the fetched news posts together with the signed-in user's read and dismissed marks, and
 * filters that user's broadcasts. Methods that use the marks first go through syncStore, which
 * swaps in the stored sets when the user has changed; changes are then made in memory, written
 * back under that user's key and announced with changed(). The coroutines guard against the model
 * being destroyed while they wait, and load syncs again after its wait because the user may have
 * changed meanwhile.
 */
#include "features/support/NewsModel.h"

#include <QPointer>
#include <QSettings>

#include "design/BillingDeadline.h"
#include "features/support/SupportCalls.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
QSet<QString> setOf(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end());
}
// A QSet has no fixed order, so the order of the stored list can differ from one write to the next
// and carries no meaning.
QStringList listOf(const QSet<QString>& set) {
    return QStringList(set.begin(), set.end());
}
}  // namespace

NewsModel::NewsModel(SupportSession session, std::shared_ptr<SupportCalls> calls,
                     QSettings& settings, Clock& clock, QObject* parent)
    : QObject(parent),
      m_session(std::move(session)),
      m_calls(std::move(calls)),
      m_settings(settings),
      m_clock(clock) {}

NewsModel::~NewsModel() = default;

void NewsModel::follow(AppModel& app) {
    auto resync = [this] {
        syncStore();
        Q_EMIT changed();
    };
    // Passing this as the context ends both connections when the model is destroyed, so the lambda
    // cannot run on a model that is gone. Each call to follow adds its own pair of connections.
    connect(&app, &AppModel::meChanged, this, resync);
    connect(&app, &AppModel::phaseChanged, this, resync);
}

QString NewsModel::storeKey() const {
    // Names the user whose marks are in memory, not the one the session reports now. A write
    // therefore goes back to the entry the sets were read from, provided syncStore ran first.
    return m_storeUser.value_or(QStringLiteral("anonymous"));
}

void NewsModel::syncStore() const {
    const std::optional<QString> user = m_session.userId();
    // The marks in memory are another user's (or were never read): read this user's. With
    // both sets empty they are read again, which costs little and picks up a first write.
    if (m_synced && user == m_storeUser && (!m_readIds.isEmpty() || !m_dismissedIds.isEmpty()))
        return;
    m_synced = true;
    // Must be set before storeKey() is called, which builds the key from it; otherwise the
    // previous user's marks would be read.
    m_storeUser = user;
    const QString key = storeKey();
    m_readIds = setOf(UserDefaults::newsRead.read(m_settings, key));
    m_dismissedIds = setOf(UserDefaults::newsDismissed.read(m_settings, key));
}

const QSet<QString>& NewsModel::readIds() const {
    syncStore();
    return m_readIds;
}

const QSet<QString>& NewsModel::dismissedIds() const {
    syncStore();
    return m_dismissedIds;
}

void NewsModel::writeRead() {
    UserDefaults::newsRead.write(m_settings, storeKey(), listOf(m_readIds));
}

void NewsModel::writeDismissed() {
    UserDefaults::newsDismissed.write(m_settings, storeKey(), listOf(m_dismissedIds));
}

void NewsModel::attach() {
    syncStore();
    Q_EMIT changed();
}

QCoro::Task<> NewsModel::load(bool force) {
    syncStore();
    if (!m_news.shouldStart(force))
        co_return;
    m_news = BillingLoad<std::vector<NewsItem>>::loading();
    Q_EMIT changed();
    QPointer<NewsModel> self(this);
    Clock& clock = m_clock;
    // This copy keeps the calls object alive through the wait even if the model, and its own
    // pointer, go away.
    std::shared_ptr<SupportCalls> calls = m_calls;
    QString failure;
    QCoro::Task<std::optional<NewsResponse>> fetch =
        BillingDeadline::read(clock, calls->news(), failure);
    std::optional<NewsResponse> answer = co_await std::move(fetch);
    if (!self)
        co_return;
    if (!answer) {
        // A failed fetch replaces the posts' state but leaves m_loadedAt and the marks as they
        // were.
        m_news = BillingLoad<std::vector<NewsItem>>::failed(failure);
        Q_EMIT changed();
        co_return;
    }
    // Read marks of posts that are no longer listed are let go.
    syncStore();
    // The ids are collected before the posts are moved out of the answer below.
    QSet<QString> listed;
    for (const NewsItem& item : answer->news)
        listed.insert(item.id);
    // With read marks {a, b} and posts b and c, kept is {b} and gets written. If no mark drops
    // out, the write is skipped. Dismissed marks are not pruned here, as they belong to
    // broadcasts.
    const QSet<QString> kept = m_readIds & listed;
    m_news = BillingLoad<std::vector<NewsItem>>::loaded(std::move(answer->news));
    m_loadedAt = m_clock.now();
    if (kept != m_readIds) {
        m_readIds = kept;
        writeRead();
    }
    Q_EMIT changed();
}

QCoro::Task<> NewsModel::reloadIdentity() {
    QPointer<NewsModel> self(this);
    // The session may come without a reload function, and calling an empty one would throw; the
    // marks are synced either way.
    if (m_session.reload) {
        try {
            QCoro::Task<> reload =
                BillingDeadline::run<void>(m_clock, BillingDeadline::kSend, m_session.reload());
            co_await std::move(reload);
        } catch (...) {
            // A reload that fails or runs late leaves the marks to the sync below.
        }
    }
    if (!self)
        co_return;
    syncStore();
    Q_EMIT changed();
}

// Syncing before the insert matters: the id must join the current user's set, since the whole set
// is then written under that user's key. The other marking methods keep the same order.
void NewsModel::markRead(const QString& id) {
    syncStore();
    m_readIds.insert(id);
    writeRead();
    Q_EMIT changed();
}

void NewsModel::markUnread(const QString& id) {
    syncStore();
    m_readIds.remove(id);
    writeRead();
    Q_EMIT changed();
}

void NewsModel::markAllRead() {
    syncStore();
    // Before any posts are loaded value() is null, so no id is added, though the write and the
    // signal still happen.
    if (const auto* items = m_news.value())
        for (const NewsItem& item : *items)
            m_readIds.insert(item.id);
    writeRead();
    Q_EMIT changed();
}

void NewsModel::dismiss(const QString& id) {
    syncStore();
    m_dismissedIds.insert(id);
    writeDismissed();
    Q_EMIT changed();
}

int NewsModel::unreadNewsCount() const {
    // Counts zero until posts are loaded. With posts a, b and c and read marks {b}, the result is
    // 2.
    const auto* items = m_news.value();
    if (!items)
        return 0;
    const QSet<QString>& read = readIds();
    int unread = 0;
    for (const NewsItem& item : *items)
        if (!read.contains(item.id))
            ++unread;
    return unread;
}

std::vector<Broadcast> NewsModel::activeBroadcasts() const {
    std::vector<Broadcast> active;
    const MeResponse* me = m_session.me ? m_session.me() : nullptr;
    if (!me)
        return active;
    // Read once, so that all broadcasts are judged against the same moment. One without an end
    // time stays active, and one ending exactly now is already left out.
    const QDateTime now = m_clock.now();
    for (const Broadcast& b : me->broadcasts)
        if (!b.endsAt || *b.endsAt > now)
            active.push_back(b);
    return active;
}

std::vector<Broadcast> NewsModel::pendingBroadcasts() const {
    std::vector<Broadcast> pending;
    const QSet<QString>& dismissed = dismissedIds();
    // The loop runs over a returned copy, so moving items out of it leaves the session's answer
    // untouched.
    for (Broadcast& b : activeBroadcasts())
        if (!dismissed.contains(b.id))
            pending.push_back(std::move(b));
    return pending;
}

// Case is ignored, and a word not listed here, or an empty one, gives the quiet tone.
Tone NewsModel::tone(const QString& severity) {
    const QString s = severity.toLower();
    if (s == QLatin1String("critical") || s == QLatin1String("error") ||
        s == QLatin1String("danger"))
        return Tone::failed;
    if (s == QLatin1String("warning") || s == QLatin1String("warn"))
        return Tone::waiting;
    return Tone::quiet;
}

}  // namespace varnu
