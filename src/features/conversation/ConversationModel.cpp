#include "features/conversation/ConversationModel.h"

#include <QSet>
#include <cmath>
#include <utility>

#include "features/conversation/ConversationMerge.h"
#include "features/conversation/TranscriptFrame.h"
#include "platform/Clock.h"

namespace varnu {

namespace {

constexpr char kSubscribe[] = R"({"type":"transcript.subscribe"})";
constexpr char kUnsubscribe[] = R"({"type":"transcript.unsubscribe"})";

}  // namespace

ConversationModel::ConversationModel(Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock) {}

ConversationModel::~ConversationModel() {
    m_noAnswer.cancel();
}

template <typename T>
void ConversationModel::write(T& field, T value) {
    if (field == value)
        return;
    field = std::move(value);
    m_dirty = true;
}

void ConversationModel::show() {
    if (m_visible)
        return;
    write(m_visible, true);
    if (m_events.empty()) {
        write(m_loading, true);
        write(m_unavailable, std::optional<QString>());
    }
    armNoAnswer();
    subscribe();
    if (std::exchange(m_dirty, false))
        Q_EMIT changed();
}

void ConversationModel::hide() {
    if (!m_visible)
        return;
    write(m_visible, false);
    m_noAnswer.cancel();
    if (send)
        send(QString::fromLatin1(kUnsubscribe));
    if (std::exchange(m_dirty, false))
        Q_EMIT changed();
}

void ConversationModel::subscribe() {
    if (!m_visible || !send)
        return;
    if (m_encrypted ? !m_keyReady : !m_attached)
        return;
    send(QString::fromLatin1(kSubscribe));
}

void ConversationModel::setAttached(bool attached) {
    m_attached = attached;
    // The socket went away: the answer to an outstanding request for older events will never
    // come, so the control must not stay disabled.
    if (!attached) {
        write(m_loadingMore, false);
        if (std::exchange(m_dirty, false))
            Q_EMIT changed();
    }
}

void ConversationModel::loadEarlier() {
    if (!m_hasMore || m_loadingMore)
        return;
    write(m_loadingMore, true);
    if (send)
        send(QStringLiteral(R"({"type":"transcript.more","before":%1})").arg(m_start));
    if (std::exchange(m_dirty, false))
        Q_EMIT changed();
}

void ConversationModel::ingest(const QByteArray& utf8) {
    if (m_waiting.empty() && utf8.size() < kReadAway) {
        take(TranscriptRead::of(utf8));
        if (std::exchange(m_dirty, false))
            Q_EMIT changed();
        return;
    }
    // Behind a frame still being read, even a small one waits its turn.
    m_waiting.push_back(utf8);
    if (m_waiting.size() == 1)
        detach(runWaiting(QPointer<ConversationModel>(this)), "conversation frames");
}

QCoro::Task<> ConversationModel::runWaiting(QPointer<ConversationModel> self) {
    while (self && !self->m_waiting.empty()) {
        // Stays first in line while it is read, so the frames after it queue behind.
        const QByteArray bytes = self->m_waiting.front();
        if (bytes.size() < kReadAway) {
            self->take(TranscriptRead::of(bytes));
        } else {
            QCoro::Task<TranscriptRead> reading = onWorker<TranscriptRead>(
                [bytes] { return TranscriptRead::of(bytes); }, self->m_worker);
            TranscriptRead read = co_await std::move(reading);
            if (!self)
                co_return;
            if (read.frame && self->admit(*read.frame)) {
                if (!read.frame->enc) {
                    self->applyBody(*read.frame, std::move(read.body));
                } else if (const std::optional<QByteArray> opened = self->open(*read.frame)) {
                    QCoro::Task<OpenedBody> opening = onWorker<OpenedBody>(
                        [bytes = *opened] { return OpenedBody::of(bytes); }, self->m_worker);
                    OpenedBody body = co_await std::move(opening);
                    if (!self)
                        co_return;
                    if (!body.json)
                        self->write(self->m_unavailable,
                                    std::optional<QString>(QStringLiteral("decrypt_failed")));
                    else
                        self->applyBody(*read.frame, std::move(body.body));
                }
            }
        }
        // Told before the frame leaves the line: a frame taken while the readers look
        // still queues behind, and this loop stays the only one.
        if (std::exchange(self->m_dirty, false))
            Q_EMIT self->changed();
        if (self)
            self->m_waiting.pop_front();
    }
}

void ConversationModel::take(TranscriptRead read) {
    if (!read.frame || !admit(*read.frame))
        return;
    if (!read.frame->enc) {
        applyBody(*read.frame, std::move(read.body));
        return;
    }
    const std::optional<QByteArray> opened = open(*read.frame);
    if (!opened)
        return;
    OpenedBody body = OpenedBody::of(*opened);
    if (!body.json) {
        write(m_unavailable, std::optional<QString>(QStringLiteral("decrypt_failed")));
        return;
    }
    applyBody(*read.frame, std::move(body.body));
}

bool ConversationModel::admit(const TranscriptFrame& frame) {
    m_noAnswer.cancel();
    if (frame.type == u"transcript_state") {
        if (frame.available.value_or(false))
            return false;
        write(m_unavailable,
              std::optional<QString>(frame.reason.value_or(QStringLiteral("unknown"))));
        write(m_cliAgent, frame.cliAgent);
        write(m_loadingMore, false);
        return false;
    }
    return true;
}

std::optional<QByteArray> ConversationModel::open(const TranscriptFrame& frame) {
    const QString aad = frame.type == u"transcript_page"
                            ? QStringLiteral("workspace.transcript.page")
                            : QStringLiteral("workspace.transcript.events");
    std::optional<QByteArray> opened;
    if (openSealed && frame.enc)
        opened = openSealed(*frame.enc, aad, frame.seq.value_or(0));
    if (!opened)
        write(m_unavailable, std::optional<QString>(QStringLiteral("decrypt_failed")));
    return opened;
}

void ConversationModel::applyBody(const TranscriptFrame& frame,
                                  std::optional<TranscriptBody> read) {
    if (!read)
        return;  // a body that is not an object says nothing
    if (m_encrypted && !frame.enc) {
        // Content in the clear on an encrypted conversation is never shown: the agent must
        // seal it, and a relay that could inject clear text must not be believed.
        write(m_unavailable, std::optional<QString>(QStringLiteral("e2e_cleartext_dropped")));
        return;
    }
    std::vector<TranscriptEvent> incoming = std::move(read->events);
    if (frame.type != u"transcript_page") {
        // Checked against the events held before the frame: a new id twice in one frame
        // lands twice, as the merging of pages expects of a live frame.
        const size_t held = m_events.size();
        for (TranscriptEvent& e : incoming) {
            if (!m_ids.contains(e.id))
                m_events.push_back(std::move(e));
        }
        for (size_t i = held; i < m_events.size(); ++i)
            m_ids.insert(m_events[i].id);
        const bool appended = m_events.size() > held;
        if (appended)
            m_dirty = true;
        return;
    }

    const bool reset = read->reset;
    const bool hasMore = read->hasMore;
    const qint64 start = read->start;

    if (reset) {
        if (std::optional<Conversation::Extension> more =
                Conversation::extension(m_events, m_ids, incoming)) {
            // Nothing held changes: the new events are appended, as live ones are, and a
            // reader of the list takes just those.
            for (TranscriptEvent& e : more->added) {
                m_ids.insert(e.id);
                m_events.push_back(std::move(e));
            }
            if (!more->added.empty())
                m_dirty = true;
            if (!more->keepCursor) {
                write(m_start, start);
                write(m_hasMore, hasMore);
            }
            write(m_loadingMore, false);
            write(m_loading, false);
            write(m_unavailable, std::optional<QString>());
            return;
        }
        Conversation::ResetResult merged = Conversation::applyReset(m_events, std::move(incoming));
        if (merged.events != m_events)
            rewrite(std::move(merged.events));
        if (merged.pin)
            write(m_pinRequest, m_pinRequest + 1);
        if (!merged.keepCursor) {
            write(m_start, start);
            write(m_hasMore, hasMore);
        }
        // A reset answers a fresh subscription: any request for older events sent before it
        // was made on a cursor that no longer holds, and its answer may never come.
        write(m_loadingMore, false);
    } else {
        std::vector<TranscriptEvent> older;
        older.reserve(incoming.size() + m_events.size());
        for (TranscriptEvent& e : incoming) {
            if (!m_ids.contains(e.id))
                older.push_back(std::move(e));
        }
        if (!older.empty()) {
            for (TranscriptEvent& e : m_events)
                older.push_back(std::move(e));
            rewrite(std::move(older));
        }
        write(m_start, start);
        write(m_hasMore, hasMore);
        write(m_loadingMore, false);
    }
    write(m_loading, false);
    write(m_unavailable, std::optional<QString>());
}

void ConversationModel::rewrite(std::vector<TranscriptEvent> events) {
    m_events = std::move(events);
    m_ids.clear();
    m_ids.reserve(qsizetype(m_events.size()));
    for (const TranscriptEvent& e : m_events)
        m_ids.insert(e.id);
    ++m_rewrites;
    m_dirty = true;
}

void ConversationModel::armNoAnswer() {
    const Generation::Ticket ticket = m_noAnswer.begin();
    detach(runNoAnswer(QPointer<ConversationModel>(this), ticket, &m_clock),
           "conversation no-answer");
}

QCoro::Task<> ConversationModel::runNoAnswer(QPointer<ConversationModel> self,
                                             Generation::Ticket ticket, Clock* clock) {
    QCoro::Task<> sleep = clock->sleep(kNoAnswer);
    co_await std::move(sleep);
    if (!self || !self->m_noAnswer.isCurrent(ticket))
        co_return;
    if (self->m_loading && self->m_events.empty()) {
        self->write(self->m_unavailable, std::optional<QString>(QStringLiteral("no_answer")));
        if (std::exchange(self->m_dirty, false))
            Q_EMIT self->changed();
    }
}

}  // namespace varnu
