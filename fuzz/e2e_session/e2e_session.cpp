// The encrypted channel of one workspace against a simulated agent with fixed keys, driven
// by a script: socket opens and closes, frames delivered, lost or reordered, typed input,
// uploads, time passing, sealed output from the agent, the same frames tampered with,
// forged and tampered key-exchange answers, and raw frames.
//
// Checked after every step: the channel's state is one the session can be in, agrees with
// its key and is never published twice in a row; nothing opens that the agent did not seal
// (a frame that fails to open never yields plaintext, a tampered one never opens); a forged
// or tampered key-exchange answer never installs a key and fails the channel; typed input
// never leaves in the clear and reaches the agent in order, each at most once; an upload the
// agent opened whole holds the bytes sent; after shutdown nothing more is queued.

#include <fuzzer/FuzzedDataProvider.h>

#include <QJsonArray>
#include <QSet>
#include <deque>

#include "common/E2EPeer.h"
#include "common/FuzzCheck.h"
#include "common/FuzzTask.h"
#include "e2e/E2EEncoding.h"
#include "e2e/E2EFrames.h"
#include "e2e/E2ESession.h"
#include "support/ManualClock.h"

using namespace varnu;
using namespace varnu::fuzz;

namespace {

using State = E2EChannelState;

void checkState(const State& s) {
    FUZZ_CHECK(!s.value.valueless_by_exception());
    if (const auto* h = std::get_if<State::Handshaking>(&s.value))
        FUZZ_CHECK(h->attempt >= 1 && h->attempt <= E2ESession::kMaxHelloAttempts);
    if (const auto* h = std::get_if<State::HoldingInput>(&s.value))
        FUZZ_CHECK(h->bytes > E2ESession::kHeldInputNoticeBytes);
}

// A frame's Base64 field with one bit of its bytes flipped, written back canonically.
QString flipBit(const QString& b64, unsigned bit) {
    QByteArray bytes = QByteArray::fromBase64(b64.toLatin1());
    if (bytes.isEmpty())
        return b64 + QStringLiteral("A");
    bytes[qsizetype((bit / 8) % unsigned(bytes.size()))] ^= char(1u << (bit % 8));
    return e2eBase64(bytes);
}

struct Run {
    FuzzedDataProvider& in;
    test::ManualClock clock;
    dev::SimulatedAgentCrypto agent{kWorkspace, hostKeys()};
    std::unique_ptr<E2ESession> session;

    std::deque<QByteArray> toAgent;  // the session's frames on their way
    std::deque<QString> toClient;    // the agent's frames on their way
    QSet<QByteArray> sealedPlain;    // every output the agent sealed (each one unique)
    std::vector<QByteArray> typed;   // typed input, as the agent should see it
    std::optional<State> lastState;  // the last state taken
    int outputs = 0;
    int uploads = 0;
    struct SentUpload {
        QString filename;
        QByteArray bytes;
    };
    QHash<QString, SentUpload> sentUploads;

    explicit Run(FuzzedDataProvider& input) : in(input) {
        session = std::make_unique<E2ESession>(kWorkspace, deviceIdentity(), hostKeys().fingerprint,
                                               hostKey(), clock);
    }
    ~Run() { session.reset(); }

    void drain() {
        for (QByteArray& frame : session->takeOutboundUtf8()) {
            checkOutbound(frame);
            toAgent.push_back(std::move(frame));
        }
        for (const State& s : session->takeStates()) {
            checkState(s);
            FUZZ_CHECK(!lastState || !(*lastState == s));
            lastState = s;
        }
    }

    // What leaves the session: the channel's own frames, input and uploads always sealed.
    static void checkOutbound(const QByteArray& frame) {
        const QJsonObject o = QJsonDocument::fromJson(frame).object();
        const QString type = o.value(QLatin1String("type")).toString();
        static const QSet<QString> kTypes{
            QStringLiteral("hello"), QStringLiteral("input"), QStringLiteral("upload.begin"),
            QStringLiteral("upload.chunk"), QStringLiteral("upload.end")};
        FUZZ_CHECK(kTypes.contains(type));
        if (type == QLatin1String("input") || type == QLatin1String("upload.begin") ||
            type == QLatin1String("upload.chunk")) {
            FUZZ_CHECK(o.value(QLatin1String("enc")).isObject());
            FUZZ_CHECK(!o.contains(QLatin1String("data")));
        }
    }

    void invariants() {
        drain();
        const State& now = session->currentState();
        // The state before the first hello is the only one never published.
        if (now == State::handshaking(0))
            FUZZ_CHECK(!lastState);
        else
            checkState(now);
        if (session->isReady())
            FUZZ_CHECK(now.isReady());
        if (now.isFailed())
            FUZZ_CHECK(!session->isReady() && session->queuedBytes() == 0);
        if (!session->streamsEnded() && lastState)
            FUZZ_CHECK(*lastState == now);
        if (session->isFinished())
            FUZZ_CHECK(session->streamsEnded() && !session->isReady());
        // The agent saw typed input in the order typed, each piece at most once.
        size_t at = 0;
        for (const QByteArray& got : agent.inputs) {
            while (at < typed.size() && typed[at] != got)
                ++at;
            FUZZ_CHECK(at < typed.size());
            ++at;
        }
        for (const dev::SimulatedAgentCrypto::Upload& u : agent.uploads) {
            const auto sent = sentUploads.constFind(u.uploadId);
            FUZZ_CHECK(sent != sentUploads.constEnd());
            FUZZ_CHECK(u.filename == sent->filename && u.size == sent->bytes.size());
            if (u.ended && u.data.size() == u.size)
                FUZZ_CHECK(u.data == sent->bytes);
        }
    }

    // One frame into the session; what it made of it, checked against what can open.
    E2EInbound receive(const QString& text) {
        const E2EInbound result = session->receive(text);
        if (const auto* out = std::get_if<E2EInbound::Output>(&result.value))
            FUZZ_CHECK(sealedPlain.contains(out->bytes));
        return result;
    }

    void agentReads() {
        while (!toAgent.empty()) {
            const QString frame = QString::fromUtf8(toAgent.front());
            toAgent.pop_front();
            for (const QString& answer : agent.handleClientFrame(frame))
                toClient.push_back(answer);
        }
    }

    void clientReads(size_t n) {
        while (n-- > 0 && !toClient.empty()) {
            const QString frame = toClient.front();
            toClient.pop_front();
            receive(frame);
            invariants();
        }
    }

    QString sealOutput() {
        QByteArray plain = QByteArray::number(++outputs) + ':';
        plain += QByteArray::fromStdString(in.ConsumeRandomLengthString(256));
        sealedPlain.insert(plain);
        return agent.sealOutput(plain);
    }

    // A genuine output frame, changed so that it must not open: its ciphertext, nonce or
    // sequence number, or opened under the upload acknowledgement's data.
    void tamperedOutput() {
        if (!agent.hasKey())
            return;
        QJsonObject frame = jsonObject(sealOutput());
        QJsonObject enc = frame.value(QLatin1String("enc")).toObject();
        const unsigned bit = in.ConsumeIntegral<unsigned>();
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0:
                enc.insert(QLatin1String("ct"),
                           flipBit(enc.value(QLatin1String("ct")).toString(), bit));
                break;
            case 1:
                enc.insert(QLatin1String("nonce"),
                           flipBit(enc.value(QLatin1String("nonce")).toString(), bit));
                break;
            case 2:
                frame.insert(QLatin1String("seq"),
                             frame.value(QLatin1String("seq")).toInteger() + 1 + (bit % 1000));
                break;
            default:
                frame.insert(QLatin1String("type"), QStringLiteral("upload_ack"));
                break;
        }
        frame.insert(QLatin1String("enc"), enc);
        const E2EInbound result = receive(jsonText(frame));
        FUZZ_CHECK(!std::holds_alternative<E2EInbound::Output>(result.value));
        if (const auto* ack = std::get_if<E2EInbound::UploadAck>(&result.value))
            FUZZ_CHECK(ack->receipt.unreadable);
    }

    // A genuine output frame with one byte of its text replaced: it may still open (a byte
    // outside what is sealed), but then only to what was sealed.
    void mutatedOutput() {
        if (!agent.hasKey())
            return;
        QByteArray text = sealOutput().toUtf8();
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, size_t(text.size() - 1));
        text[qsizetype(at)] = char(in.ConsumeIntegral<uint8_t>());
        receive(QString::fromUtf8(text));
    }

    void uploadAck() {
        if (!agent.hasKey())
            return;
        const QByteArray payload = QByteArray::fromStdString(in.ConsumeRandomLengthString(128));
        const QString id = QStringLiteral("ack-%1").arg(++uploads);
        const bool withKey = session->isReady();
        const E2EInbound result = receive(agent.sealUploadAck(id, payload));
        const auto* ack = std::get_if<E2EInbound::UploadAck>(&result.value);
        FUZZ_CHECK(ack && ack->receipt.uploadId == id);
        const std::optional<E2EUploadAckPayload> decoded = E2EUploadAckPayload::decode(payload);
        if (!ack->receipt.unreadable) {
            FUZZ_CHECK(withKey && decoded);
            FUZZ_CHECK(ack->receipt.path == decoded->path &&
                       ack->receipt.relPath == decoded->relPath &&
                       ack->receipt.error == decoded->error);
        }
    }

    // A key-exchange answer the host never signed: made up, or the agent's genuine answer
    // with one field changed.
    void forgedSessionKey(bool fromGenuine) {
        QJsonObject frame;
        if (fromGenuine) {
            const QString hello = QString::fromUtf8(
                E2EHelloFrame{deviceIdentity().kidB64, deviceIdentity().devicePubB64}.toJsonText());
            const QStringList answers = agent.handleClientFrame(hello);
            if (answers.isEmpty())
                return;
            frame = jsonObject(answers.front());
            if (frame.value(QLatin1String("type")).toString() != QLatin1String("session_key"))
                return;
            const unsigned bit = in.ConsumeIntegral<unsigned>();
            const QString fuzzed = QString::fromStdString(in.ConsumeRandomLengthString(64));
            switch (in.ConsumeIntegralInRange(0, 5)) {
                case 0:
                    frame.insert(QLatin1String("salt"),
                                 flipBit(frame.value(QLatin1String("salt")).toString(), bit));
                    break;
                case 1:
                    frame.insert(
                        QLatin1String("agentX25519Pub"),
                        flipBit(frame.value(QLatin1String("agentX25519Pub")).toString(), bit));
                    break;
                case 2:
                    frame.insert(QLatin1String("sig"),
                                 flipBit(frame.value(QLatin1String("sig")).toString(), bit));
                    break;
                case 3:
                    frame.insert(QLatin1String("ts"),
                                 frame.value(QLatin1String("ts")).toInteger() + 1 + bit % 100000);
                    break;
                case 4: {
                    const char* keys[] = {"salt", "agentX25519Pub", "sig", "ts"};
                    frame.remove(QLatin1String(keys[bit % 4]));
                    break;
                }
                default: {
                    const char* keys[] = {"salt", "agentX25519Pub", "sig"};
                    const QLatin1String key(keys[bit % 3]);
                    if (frame.value(key).toString() == fuzzed)
                        return;
                    frame.insert(key, fuzzed);
                    break;
                }
            }
        } else {
            frame.insert(QLatin1String("type"), QStringLiteral("session_key"));
            const auto field = [&](const char* key, const QString& genuine) {
                switch (in.ConsumeIntegralInRange(0, 3)) {
                    case 0:
                        return;
                    case 1:
                        frame.insert(QLatin1String(key), genuine);
                        return;
                    case 2:
                        frame.insert(QLatin1String(key),
                                     e2eBase64(QByteArray::fromStdString(in.ConsumeBytesAsString(
                                         in.ConsumeIntegralInRange(0, 70)))));
                        return;
                    default:
                        frame.insert(QLatin1String(key),
                                     QString::fromStdString(in.ConsumeRandomLengthString(100)));
                }
            };
            field("salt", e2eBase64(QByteArray(32, 'S')));
            field("agentX25519Pub", e2eBase64(hostKeys().x25519Public));
            field("sig", e2eBase64(QByteArray(64, 'G')));
            if (in.ConsumeBool())
                frame.insert(QLatin1String("ts"), double(in.ConsumeIntegral<int32_t>()));
        }
        receive(jsonText(frame));
        FUZZ_CHECK(!session->isReady());
        FUZZ_CHECK(session->isFinished() || session->currentState().isFailed());
        invariants();
    }

    void upload() {
        QString filename = QString::fromStdString(in.ConsumeRandomLengthString(40));
        if (in.ConsumeBool())
            filename = QStringLiteral("notes.txt");
        const QByteArray bytes =
            QByteArray::fromStdString(in.ConsumeRandomLengthString(16'384 + 10));
        const QString id = QStringLiteral("up-%1").arg(++uploads);
        const bool ready = session->isReady();
        auto outcome = startTask(session->upload(filename, bytes, id));
        FUZZ_CHECK(outcome->done);
        if (outcome->value) {
            FUZZ_CHECK(ready && *outcome->value == id);
            sentUploads.insert(id, {filename, bytes});
        }
        if (!ready)
            FUZZ_CHECK(outcome->error);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietDiagnostics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Run run(in);
    int steps = 0;
    while (in.remaining_bytes() > 0 && ++steps < 48) {
        switch (in.ConsumeIntegralInRange(0, 17)) {
            case 0:
                run.session->socketOpened();
                break;
            case 1:
                run.session->socketClosed();
                break;
            case 2:
                run.drain();
                run.agentReads();
                break;
            case 3:
                run.clientReads(in.ConsumeIntegralInRange<size_t>(1, 4));
                break;
            case 4:
                if (!run.toClient.empty())
                    run.toClient.pop_front();  // lost on the way
                break;
            case 5:
                if (run.toClient.size() > 1)
                    std::swap(run.toClient[0], run.toClient[1]);
                break;
            case 6: {
                const QString text = QString::fromStdString(in.ConsumeRandomLengthString(2100));
                run.typed.push_back(e2eUtf8(text));
                run.session->sendInput(text);
                break;
            }
            case 7:
                run.clock.advance(std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 20000)));
                break;
            case 8:
                if (run.agent.hasKey())
                    run.toClient.push_back(run.sealOutput());
                break;
            case 9:
                run.tamperedOutput();
                break;
            case 10:
                run.mutatedOutput();
                break;
            case 11:
                run.uploadAck();
                break;
            case 12:
                run.toClient.push_back(
                    run.agent.invalidate(QString::fromStdString(in.ConsumeRandomLengthString(16))));
                break;
            case 13:
                run.forgedSessionKey(in.ConsumeBool());
                break;
            case 14:
                run.receive(QString::fromUtf8(
                    QByteArray::fromStdString(in.ConsumeRandomLengthString(512))));
                break;
            case 15:
                run.upload();
                break;
            case 16:
                if (in.ConsumeIntegralInRange(0, 7) == 0)
                    run.session->shutdown();
                break;
            default:
                // A whole round trip: everything delivered both ways.
                run.drain();
                run.agentReads();
                run.clientReads(run.toClient.size());
                break;
        }
        run.invariants();
    }
    return 0;
}
