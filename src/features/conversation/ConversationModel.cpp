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

// A Bool member that is exactly true.
bool isTrue(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    return v.isBool() && v.toBool();
}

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
    const std::optional<TranscriptFrame> frame = TranscriptFrame::decode(utf8);
    if (!frame)
        return;
    process(*frame);
    if (std::exchange(m_dirty, false))
        Q_EMIT changed();
}

void ConversationModel::process(const TranscriptFrame& frame) {
    m_noAnswer.cancel();
    if (frame.type == u"transcript_state") {
        if (frame.available.value_or(false))
            return;
        write(m_unavailable,
              std::optional<QString>(frame.reason.value_or(QStringLiteral("unknown"))));
        write(m_cliAgent, frame.cliAgent);
        write(m_loadingMore, false);
        return;
    }
    const bool page = frame.type == u"transcript_page";
    QJsonValue body = frame.body;
    if (frame.enc) {
        const QString aad = page ? QStringLiteral("workspace.transcript.page")
                                 : QStringLiteral("workspace.transcript.events");
        std::optional<QByteArray> opened;
        if (openSealed)
            opened = openSealed(*frame.enc, aad, frame.seq.value_or(0));
        std::optional<QJsonValue> openedBody;
        if (opened)
            openedBody = TranscriptFrame::decodeBody(*opened);
        if (!openedBody) {
            write(m_unavailable, std::optional<QString>(QStringLiteral("decrypt_failed")));
            return;
        }
        body = std::move(*openedBody);
    } else if (m_encrypted && body.isObject()) {
        // Content in the clear on an encrypted conversation is never shown: the agent must
        // seal it, and a relay that could inject clear text must not be believed.
        write(m_unavailable, std::optional<QString>(QStringLiteral("e2e_cleartext_dropped")));
        return;
    }
    if (!body.isObject())
        return;
    applyBody(frame, body.toObject());
}

void ConversationModel::applyBody(const TranscriptFrame& frame, const QJsonObject& body) {
    std::vector<TranscriptEvent> incoming =
        TranscriptEvent::list(body.value(QLatin1StringView("events")));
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

    const bool reset = isTrue(body, QLatin1StringView("reset"));
    const bool hasMore = isTrue(body, QLatin1StringView("hasMore"));
    qint64 start = 0;
    const QJsonValue startValue = body.value(QLatin1StringView("start"));
    if (startValue.isDouble()) {
        const double d = std::trunc(startValue.toDouble());
        if (std::isfinite(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
            start = qint64(d);
    }

    if (reset) {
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
