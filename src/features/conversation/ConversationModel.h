#pragma once

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "attach/ConversationLink.h"
#include "features/conversation/TranscriptEvent.h"
#include "platform/Cancellation.h"
#include "platform/Worker.h"

namespace varnu {

class Clock;
struct TranscriptFrame;
struct TranscriptBody;
struct TranscriptRead;

// The state behind one conversation pane: the transcript's events, whether the first page
// is still awaited, why it cannot be shown, the cursor of older history and whether the
// person has the pane open. A feeder owns it, passes it every transcript frame and tells it
// when its socket is attached and its key ready; the model decides when to ask for the
// transcript and how each frame changes the events. Main thread only; a large frame is read
// on a worker, and the frames after it wait for it, so they still change the events in the
// order they came.
class ConversationModel final : public QObject, public ConversationLink {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kNoAnswer{10000};
    // A frame this long or longer is read on a worker: reading it here could cost a frame.
    static constexpr qsizetype kReadAway = 64 * 1024;

    explicit ConversationModel(Clock& clock, QObject* parent = nullptr);
    ~ConversationModel() override;

    const std::vector<TranscriptEvent>& events() const { return m_events; }
    // Counts the changes to `events` other than live events appended at its end (a page
    // merged, older events put in front): while it stays, what was read before is still the
    // list's beginning, and only the events after it are new.
    qint64 rewrites() const { return m_rewrites; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& unavailable() const { return m_unavailable; }
    const std::optional<QString>& cliAgent() const { return m_cliAgent; }
    bool hasMore() const { return m_hasMore; }
    bool loadingMore() const { return m_loadingMore; }
    qint64 pinRequest() const { return m_pinRequest; }
    bool isVisible() const override { return m_visible; }
    qint64 start() const { return m_start; }
    bool encrypted() const { return m_encrypted; }

    void show() override;
    void hide() override;
    void subscribe() override;
    void loadEarlier();
    void ingest(const QByteArray& frame) override;
    // The same for a frame held as text.
    void ingest(QStringView frame) { ingest(frame.toUtf8()); }

    void setEncrypted(bool encrypted) override { m_encrypted = encrypted; }
    void setAttached(bool attached) override;
    void setKeyReady(bool ready) override { m_keyReady = ready; }
    // Where large frames are read; the process-wide pool unless set (tests hold jobs back).
    void setWorker(WorkerRunner runner) { m_worker = std::move(runner); }
    // Frames taken but not yet applied: a large one being read, and those behind it.
    size_t framesWaiting() const { return m_waiting.size(); }

Q_SIGNALS:
    // Any observed field changed (events, loading, reason, cursor, pin request, visibility).
    void changed();

private:
    // The frame's members are applied; true when its body is to be applied next.
    bool admit(const TranscriptFrame& frame);
    // The sealed body of an admitted frame opened; none (and the reason set) when it does not.
    std::optional<QByteArray> open(const TranscriptFrame& frame);
    void applyBody(const TranscriptFrame& frame, std::optional<TranscriptBody> body);
    // A frame read here, its sealed body too.
    void take(TranscriptRead read);
    static QCoro::Task<> runWaiting(QPointer<ConversationModel> self);
    void armNoAnswer();
    static QCoro::Task<> runNoAnswer(QPointer<ConversationModel> self, Generation::Ticket ticket,
                                     Clock* clock);

    template <typename T>
    void write(T& field, T value);
    // The events replaced by another list: the held ids follow, and readers regroup.
    void rewrite(std::vector<TranscriptEvent> events);

    Clock& m_clock;
    std::vector<TranscriptEvent> m_events;
    QSet<QString> m_ids;  // of m_events, so a live frame costs its own events only
    qint64 m_rewrites = 0;
    bool m_loading = true;
    std::optional<QString> m_unavailable;
    std::optional<QString> m_cliAgent;
    bool m_hasMore = false;
    bool m_loadingMore = false;
    qint64 m_pinRequest = 0;
    bool m_visible = false;
    qint64 m_start = 0;
    bool m_encrypted = false;
    bool m_attached = false;
    bool m_keyReady = false;
    Generation m_noAnswer;
    WorkerRunner m_worker;
    std::deque<QByteArray> m_waiting;  // in arrival order; the first is being taken
    bool m_dirty = false;
};

}  // namespace varnu
