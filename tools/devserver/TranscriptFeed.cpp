/*
 * Replays one recorded list of events as the live transcript of many workspaces. Each workspace's
 * feed holds only a count of played events and its watchers; the recording and the timer are
 * shared. handle() answers a subscribing socket with the latest page and starts the timer, whose
 * tick() moves each watched feed on through playNext(). The count is an index that runs on past
 * the end of the recording, so replay never ends.
 */
#include "devserver/TranscriptFeed.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

namespace varnu::dev {

namespace {

constexpr int kLiveMs = 3500;

QString frameText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

TranscriptFeed::TranscriptFeed() {
    m_timer.setInterval(kLiveMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
}

void TranscriptFeed::load() {
    if (m_loaded)
        return;
    // Set before the file is opened: a file that can't be read leaves the recording empty and is
    // not tried again.
    m_loaded = true;
    QFile file(QStringLiteral(VARNU_DEVSERVER_FIXTURES "/transcript.json"));
    if (file.open(QIODevice::ReadOnly))
        m_recording = QJsonDocument::fromJson(file.readAll()).array();
}

void TranscriptFeed::setRecording(QJsonArray events) {
    m_recording = std::move(events);
    // Keeps load() from replacing these events with the fixture. Feeds that already exist keep
    // their played count.
    m_loaded = true;
}

TranscriptFeed::Feed& TranscriptFeed::feed(const QString& workspaceId) {
    load();
    // The feed sits behind a shared_ptr so that references to it stay valid when the hash grows.
    std::shared_ptr<Feed>& f = m_feeds[workspaceId];
    if (!f) {
        f = std::make_shared<Feed>();
        // Most of the session has happened by the time anyone looks.
        f->played = m_recording.size() * 4 / 5;
    }
    return *f;
}

qsizetype TranscriptFeed::played(const QString& workspaceId) {
    return feed(workspaceId).played;
}

// Needs a non-empty recording, which callers check first. With 100 events, index 205 gives event 5
// of round 2, its id ending in "-r2" so that ids stay distinct between rounds.
QJsonObject TranscriptFeed::event(const Feed& f, qsizetype index) const {
    const qsizetype n = m_recording.size();
    QJsonObject e = m_recording.at(index % n).toObject();
    const qsizetype round = index / n;
    if (round > 0)
        e.insert("id", e.value("id").toString() + QStringLiteral("-r%1").arg(round));
    Q_UNUSED(f);
    return e;
}

QJsonArray TranscriptFeed::range(const Feed& f, qsizetype from, qsizetype to) const {
    QJsonArray out;
    for (qsizetype i = std::max<qsizetype>(0, from); i < to; ++i)
        out.append(event(f, i));
    return out;
}

void TranscriptFeed::send(QWebSocket* socket, const Sealer& seal, const QString& type,
                          const QJsonObject& body) {
    if (!seal) {
        socket->sendTextMessage(frameText({{"type", type}, {"body", body}}));
        return;
    }
    // Without a sealed frame nothing is sent; the body never falls back to clear text.
    if (const std::optional<QString> sealed = seal(type, body))
        socket->sendTextMessage(*sealed);
}

bool TranscriptFeed::handle(QWebSocket* socket, const QString& workspaceId, const QString& type,
                            qint64 before, Sealer seal) {
    if (!type.startsWith(QStringLiteral("transcript.")))
        return false;
    // Must come before the emptiness test, because feed() is what loads the recording.
    Feed& f = feed(workspaceId);
    if (m_recording.isEmpty()) {
        socket->sendTextMessage(frameText({{"type", "transcript_state"},
                                           {"available", false},
                                           {"reason", "waiting_for_session"}}));
        return true;
    }
    if (type == u"transcript.subscribe") {
        const auto watching =
            std::find_if(f.watchers.begin(), f.watchers.end(),
                         [socket](const Watcher& w) { return w.socket == socket; });
        // A socket that subscribes again gets a new page but stays listed once, so live batches
        // don't reach it twice.
        if (watching == f.watchers.end())
            f.watchers.append({socket, seal});
        const qsizetype start = std::max<qsizetype>(0, f.played - kPage);
        socket->sendTextMessage(frameText({{"type", "transcript_state"}, {"available", true}}));
        send(socket, seal, QStringLiteral("transcript_page"),
             QJsonObject{{"events", range(f, start, f.played)},
                         {"reset", true},
                         {"hasMore", start > 0},
                         {"start", double(start)}});
        if (!m_timer.isActive())
            m_timer.start();
    } else if (type == u"transcript.unsubscribe") {
        f.watchers.removeIf([socket](const Watcher& w) { return w.socket == socket; });
    } else if (type == u"transcript.more") {
        // Clamping to the played count keeps unplayed events back. With 400 played, before = 250
        // gives events 100 to 249.
        const qsizetype end = std::clamp<qsizetype>(before, 0, f.played);
        const qsizetype start = std::max<qsizetype>(0, end - kPage);
        send(socket, seal, QStringLiteral("transcript_page"),
             QJsonObject{{"events", range(f, start, end)},
                         {"hasMore", start > 0},
                         {"start", double(start)}});
    }
    return true;
}

void TranscriptFeed::playNext(const QString& workspaceId, int count) {
    Feed& f = feed(workspaceId);
    if (m_recording.isEmpty())
        return;
    // Taken before the count moves, since played is the index of the first unplayed event.
    const QJsonArray events = range(f, f.played, f.played + count);
    f.played += count;
    const QJsonObject body{{"events", events}};
    for (const Watcher& w : std::as_const(f.watchers)) {
        if (w.socket && w.socket->state() == QAbstractSocket::ConnectedState)
            send(w.socket, w.seal, QStringLiteral("transcript_events"), body);
    }
}

void TranscriptFeed::tick() {
    bool anyone = false;
    for (auto it = m_feeds.begin(); it != m_feeds.end(); ++it) {
        Feed& f = **it;
        f.watchers.removeIf([](const Watcher& w) { return !w.socket; });
        if (f.watchers.isEmpty())
            continue;
        anyone = true;
        // One to three events a step: at 90 played one, at 91 two. The key exists already, so
        // feed() inserts nothing during this iteration.
        playNext(it.key(), 1 + int(f.played % 3));
    }
    // The next subscribe starts the timer again.
    if (!anyone)
        m_timer.stop();
}

}  // namespace varnu::dev
