// The conversation pane's model taking transcript frames: raw text, and pages and events
// built from the input, delivered in the clear to a plain conversation and sealed to an
// encrypted one (through a stand-in channel), between the pane's own moves (shown, hidden,
// attached, older history asked for, time passing).
//
// Checked after every frame: an events frame keeps what was held, in order, and appends every
// event that decoded with an id not held; a page of older events puts those in front of what
// was held; a reset keeps every event of the page, each id once; a frame that is not a transcript
// frame changes nothing; clear content on an encrypted conversation and a body that does not open
// change no event; and the plain and the sealed conversation given the same frames hold the
// same events, cursor and state.

#include <fuzzer/FuzzedDataProvider.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "common/FuzzCheck.h"
#include "features/conversation/ConversationModel.h"
#include "features/conversation/TranscriptEvent.h"
#include "features/conversation/TranscriptFrame.h"
#include "support/ManualClock.h"

using namespace varnu;

namespace {

QStringList ids(const ConversationModel& m) {
    QStringList out;
    for (const TranscriptEvent& e : m.events())
        out << e.id;
    return out;
}

void checkUnique(const ConversationModel& m) {
    const QStringList list = ids(m);
    FUZZ_CHECK(QSet<QString>(list.begin(), list.end()).size() == list.size());
}

// The stand-in channel opens a block whose nonce names its frame's data and sequence number;
// its "ciphertext" is the body's Base64.
std::optional<QByteArray> standInOpen(const EncBlock& enc, const QString& aad, qint64 seq) {
    if (enc.nonce != aad + u'|' + QString::number(seq))
        return std::nullopt;
    return QByteArray::fromBase64(enc.ct.toLatin1());
}

QJsonObject sealedBlock(const QByteArray& body, const QString& aad, qint64 seq) {
    return {{"v", 1},
            {"alg", EncBlock::kAlgorithm},
            {"nonce", aad + u'|' + QString::number(seq)},
            {"ct", QString::fromLatin1(body.toBase64())},
            {"salt", ""},
            {"kid", ""}};
}

struct Run {
    FuzzedDataProvider& in;
    test::ManualClock clock;
    ConversationModel plain{clock};
    ConversationModel sealed{clock};
    bool diverged = false;  // a raw frame may have reached one and not the other
    qint64 seq = 0;

    explicit Run(FuzzedDataProvider& input) : in(input) {
        sealed.setEncrypted(true);
        sealed.setKeyReady(true);
        plain.setAttached(true);
        sealed.setAttached(true);
        for (ConversationModel* m : {&plain, &sealed}) {
            m->openSealed = standInOpen;
            m->send = [](const QString& frame) {
                FUZZ_CHECK(QJsonDocument::fromJson(frame.toUtf8()).isObject());
            };
        }
    }

    QJsonValue event() {
        static const char* const kIds[] = {"a", "b", "c", "d", "e", "f"};
        QJsonObject e;
        switch (in.ConsumeIntegralInRange(0, 5)) {
            case 0:
                e.insert("id", QString::fromStdString(in.ConsumeRandomLengthString(8)));
                break;
            case 1:
                return QJsonDocument::fromJson(
                           QByteArray::fromStdString(in.ConsumeRandomLengthString(80)))
                    .object();
            default:
                e.insert("id", kIds[in.ConsumeIntegralInRange(0, 5)]);
        }
        e.insert("role", in.ConsumeBool() ? "user" : "assistant");
        e.insert("kind", "text");
        e.insert("text", QString::fromStdString(in.ConsumeRandomLengthString(20)));
        return e;
    }

    // One model given one frame: what it held, what decoded, and what must hold after.
    void give(ConversationModel& m, const QString& text) {
        const std::vector<TranscriptEvent> before = m.events();
        const std::optional<TranscriptFrame> frame = TranscriptFrame::decode(text.toUtf8());
        m.ingest(text);
        // The body the frame brings: opened when sealed, never clear on an encrypted
        // conversation; a state frame brings none.
        std::optional<QJsonValue> body;
        if (frame && frame->type != u"transcript_state") {
            if (frame->enc) {
                const QString aad = frame->type == u"transcript_page"
                                        ? QStringLiteral("workspace.transcript.page")
                                        : QStringLiteral("workspace.transcript.events");
                if (const auto opened = standInOpen(*frame->enc, aad, frame->seq.value_or(0))) {
                    QJsonParseError error{};
                    const QJsonDocument doc = QJsonDocument::fromJson(*opened, &error);
                    if (error.error == QJsonParseError::NoError)
                        body = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
                }
            } else if (!(m.encrypted() && frame->body.isObject())) {
                body = frame->body;
            }
        }
        if (!body || !body->isObject()) {
            FUZZ_CHECK(m.events() == before);
            return;
        }
        QSet<QString> now;
        for (const TranscriptEvent& e : m.events())
            now.insert(e.id);
        const std::vector<TranscriptEvent> incoming =
            TranscriptEvent::list(body->toObject().value(QLatin1StringView("events")));
        for (const TranscriptEvent& e : incoming)
            FUZZ_CHECK(now.contains(e.id));
        QSet<QString> held;
        for (const TranscriptEvent& e : before)
            held.insert(e.id);
        std::vector<TranscriptEvent> fresh;
        for (const TranscriptEvent& e : incoming)
            if (!held.contains(e.id))
                fresh.push_back(e);
        const QJsonValue reset = body->toObject().value(QLatin1StringView("reset"));
        if (frame->type != u"transcript_page") {
            // Live events: what was held stays in front, then every new event as it came (a
            // new id twice in one frame lands twice).
            std::vector<TranscriptEvent> want = before;
            want.insert(want.end(), fresh.begin(), fresh.end());
            FUZZ_CHECK(m.events() == want);
        } else if (!(reset.isBool() && reset.toBool())) {
            // Older events: the new ones in front of what was held.
            std::vector<TranscriptEvent> want = fresh;
            want.insert(want.end(), before.begin(), before.end());
            FUZZ_CHECK(m.events() == want);
        } else {
            // A reset leaves each id once.
            checkUnique(m);
        }
    }

    void built() {
        const char* const kTypes[] = {"transcript_events", "transcript_page", "transcript_state"};
        const QString type = kTypes[in.ConsumeIntegralInRange(0, 2)];
        QJsonArray events;
        const int n = in.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < n; ++i)
            events.append(event());
        QJsonObject body{{"events", events}};
        if (in.ConsumeBool())
            body.insert("reset", in.ConsumeBool());
        if (in.ConsumeBool())
            body.insert("hasMore", in.ConsumeBool());
        if (in.ConsumeBool())
            body.insert("start", double(in.ConsumeIntegralInRange(-5, 1000)));
        QJsonObject clear{{"type", type}, {"body", body}};
        if (type == QLatin1String("transcript_state")) {
            clear.insert("available", in.ConsumeBool());
            clear.insert("reason", "gone");
        }
        const QByteArray bodyText = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const QString aad = type == QLatin1String("transcript_page")
                                ? QStringLiteral("workspace.transcript.page")
                                : QStringLiteral("workspace.transcript.events");
        QJsonObject closed = clear;
        closed.remove("body");
        const bool opens = in.ConsumeIntegralInRange(0, 7) != 0;
        ++seq;
        closed.insert("enc", sealedBlock(bodyText, aad, opens ? seq : seq + 1));
        closed.insert("seq", double(seq));

        const QString clearText = QString::fromUtf8(QJsonDocument(clear).toJson());
        const QString closedText = QString::fromUtf8(QJsonDocument(closed).toJson());
        const std::optional<TranscriptFrame> frame = TranscriptFrame::decode(clearText.toUtf8());
        FUZZ_CHECK(frame);
        give(plain, clearText);
        const std::vector<TranscriptEvent> heldSealed = sealed.events();
        if (in.ConsumeIntegralInRange(0, 7) == 0) {
            // Clear content on the encrypted conversation is never shown.
            sealed.ingest(clearText);
            FUZZ_CHECK(sealed.events() == heldSealed);
            if (type != QLatin1String("transcript_state"))
                FUZZ_CHECK(sealed.unavailable() == QStringLiteral("e2e_cleartext_dropped"));
            diverged = true;
            return;
        }
        give(sealed, closedText);
        if (!opens && type != QLatin1String("transcript_state")) {
            FUZZ_CHECK(sealed.events() == heldSealed);
            FUZZ_CHECK(sealed.unavailable() == QStringLiteral("decrypt_failed"));
            diverged = true;
            return;
        }
        if (!diverged) {
            FUZZ_CHECK(plain.events() == sealed.events());
            FUZZ_CHECK(plain.start() == sealed.start() && plain.hasMore() == sealed.hasMore() &&
                       plain.loading() == sealed.loading() &&
                       plain.unavailable() == sealed.unavailable() &&
                       plain.pinRequest() == sealed.pinRequest() &&
                       plain.loadingMore() == sealed.loadingMore());
        }
    }

    void step() {
        ConversationModel& m = in.ConsumeBool() ? plain : sealed;
        switch (in.ConsumeIntegralInRange(0, 9)) {
            case 0: {
                const QString text = QString::fromStdString(in.ConsumeRandomLengthString(600));
                give(plain, text);
                give(sealed, text);
                diverged = true;
                break;
            }
            case 1:
            case 2:
            case 3:
                built();
                break;
            case 4:
                plain.show();
                sealed.show();
                break;
            case 5:
                plain.hide();
                sealed.hide();
                break;
            case 6:
                plain.loadEarlier();
                sealed.loadEarlier();
                break;
            case 7: {
                const bool attached = in.ConsumeBool();
                plain.setAttached(attached);
                sealed.setAttached(attached);
                break;
            }
            case 8:
                clock.advance(std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 15000)));
                break;
            default:
                m.subscribe();
                break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Run run(in);
    int steps = 0;
    while (in.remaining_bytes() > 0 && ++steps < 48)
        run.step();
    return 0;
}
