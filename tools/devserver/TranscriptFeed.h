#pragma once

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace varnu::dev {

// The simulated agent's conversation transcript: a recorded session (tools/devserver/
// fixtures/transcript.json) of which most has already happened when a workspace is first
// watched; the rest is played live, a few events every few seconds, to every socket that
// subscribed. Pages go back through history with "transcript.more". On an encrypted
// workspace every page and batch of events goes out sealed by the socket's agent.
class TranscriptFeed {
public:
    static constexpr int kPage = 150;

    // Turns a frame type and its clear body into the frame a socket is sent; none while the
    // socket's agent has no key (nothing is then sent).
    using Sealer = std::function<std::optional<QString>(const QString& type, const QJsonObject&)>;

    TranscriptFeed();

    // A transcript request from a socket; true when the frame was one. `seal` is the
    // socket's for as long as it watches; none sends bodies in the clear.
    bool handle(QWebSocket* socket, const QString& workspaceId, const QString& type, qint64 before,
                Sealer seal = {});
    // Events played so far in a workspace (loads the recording on first use).
    qsizetype played(const QString& workspaceId);
    // Tests: play the next `count` events now instead of waiting.
    void playNext(const QString& workspaceId, int count);
    // The recording, or the events a test put in its place.
    void setRecording(QJsonArray events);
    void setLiveInterval(int ms) { m_timer.setInterval(ms); }

private:
    struct Watcher {
        QPointer<QWebSocket> socket;
        Sealer seal;
    };
    struct Feed {
        qsizetype played = 0;
        int round = 0;  // how often the recording wrapped: ids of later rounds get a suffix
        QList<Watcher> watchers;
    };
    static void send(QWebSocket* socket, const Sealer& seal, const QString& type,
                     const QJsonObject& body);
    Feed& feed(const QString& workspaceId);
    QJsonObject event(const Feed& f, qsizetype index) const;
    QJsonArray range(const Feed& f, qsizetype from, qsizetype to) const;
    void tick();
    void load();

    QJsonArray m_recording;
    bool m_loaded = false;
    QHash<QString, std::shared_ptr<Feed>> m_feeds;
    QTimer m_timer;
};

}  // namespace varnu::dev
