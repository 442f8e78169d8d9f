// Sealing and opening 16 KiB chunks through the encrypted session (envelope, Base64, JSON
// frame) against raw OpenSSL AES-256-GCM on the same buffers, in the same run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchFigure.h"
#include "RawAesGcm.h"
#include "e2e/DeviceIdentity.h"
#include "e2e/E2EAAD.h"
#include "e2e/E2ECrypto.h"
#include "e2e/E2EEncoding.h"
#include "e2e/E2EFrames.h"
#include "e2e/E2ESession.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"

using namespace varnu;

namespace {

constexpr int kChunk = 16384;
const QString kWorkspace = QStringLiteral("ws_bench");

QByteArray chunk() {
    QByteArray bytes(kChunk, Qt::Uninitialized);
    for (int i = 0; i < kChunk; ++i)
        bytes[i] = char(i * 131 % 251);
    return bytes;
}

// A session with a key installed by a real signed exchange, and one agent-sealed output
// frame carrying a 16 KiB chunk.
struct ReadySession {
    QByteArray agentSeed = Crypto::randomBytes(32);
    QByteArray agentX = Crypto::x25519GeneratePrivateKey();
    DeviceIdentity identity{Crypto::x25519GeneratePrivateKey()};
    HostKeyIdentity host{"h", Crypto::ed25519PublicKey(agentSeed), Crypto::x25519PublicKey(agentX),
                         e2eFingerprint(Crypto::x25519PublicKey(agentX))};
    E2ESession session{kWorkspace, identity, host.fingerprint, host, SystemClock::shared()};
    QByteArray outputFrame;  // as the socket hands it over: UTF-8

    ReadySession() {
        session.socketOpened();
        const QByteArray salt = Crypto::randomBytes(32);
        const QString saltB64 = e2eBase64(salt);
        const QString pubB64 = e2eBase64(host.x25519Raw);
        const QString text =
            kWorkspace + "|" + identity.kidB64 + "|" + saltB64 + "|" + pubB64 + "|1";
        const QJsonObject answer{{"type", "session_key"},
                                 {"salt", saltB64},
                                 {"agentX25519Pub", pubB64},
                                 {"sig", e2eBase64(Crypto::ed25519Sign(agentSeed, text.toUtf8()))},
                                 {"ts", 1}};
        session.receive(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
        if (!session.isReady())
            qFatal("bench session did not become ready");
        const QByteArray key = E2ECrypto::derive(agentX, identity.publicRaw, salt, kWorkspace);
        const QByteArray nonce = Crypto::randomBytes(12);
        const QString aad =
            E2EAAD::agentToClient(kWorkspace, identity.kidHex, E2EAAD::kOutputChunk, 7);
        const QByteArray ct = Crypto::aes256GcmSeal(key, nonce, chunk(), aad.toUtf8());
        EncBlock enc{1, EncBlock::kAlgorithm, e2eBase64(nonce), e2eBase64(ct), "", ""};
        outputFrame = R"({"type":"output","seq":7,"enc":)" + enc.toJsonText() + '}';
        session.takeOutbound();
    }
};

struct RawPair : bench::RawAesGcmPair {
    RawPair() : RawAesGcmPair(chunk()) {}
};

// Seal one chunk into a JSON "input" frame, and open one 16 KiB "output" frame.
bool sessionPair(ReadySession& ready, const QByteArray& data, qint64 seq) {
    benchmark::DoNotOptimize(ready.session.sealedInputFrame(data, seq));
    const E2EInbound in = ready.session.receive(QByteArrayView(ready.outputFrame));
    benchmark::DoNotOptimize(in);
    return std::holds_alternative<E2EInbound::Output>(in.value);
}

void BM_E2ESessionSealAndOpen16K(benchmark::State& state) {
    ReadySession ready;
    const QByteArray data = chunk();
    qint64 seq = 0;
    for (auto _ : state) {
        if (!sessionPair(ready, data, ++seq))
            state.SkipWithError("output did not open");
    }
    state.SetBytesProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_E2ESessionSealAndOpen16K);

void BM_RawOpenSSLSealAndOpen16K(benchmark::State& state) {
    RawPair raw;
    for (auto _ : state) {
        if (!raw.run())
            state.SkipWithError("raw open failed");
    }
    state.SetBytesProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_RawOpenSSLSealAndOpen16K);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double threadMicros() {
    return bench::threadCpuSeconds() * 1e6;
}

// Rounds that time both paths back to back, alternating which goes first, so a busy machine
// slows both alike; prints the median time per pair and the median session/raw ratio. The
// envelope (JSON and Base64) is the part of the session's time that the raw cipher does not
// spend.
void printMedianRatio() {
    constexpr int kRounds = 21;
    constexpr int kPairsPerRound = 300;
    ReadySession ready;
    RawPair raw;
    const QByteArray data = chunk();
    qint64 seq = 0;
    std::vector<double> session, cipher, ratio;
    const auto timeSession = [&] {
        const double t0 = threadMicros();
        for (int i = 0; i < kPairsPerRound; ++i)
            if (!sessionPair(ready, data, ++seq))
                qFatal("output did not open");
        return (threadMicros() - t0) / kPairsPerRound;
    };
    const auto timeRaw = [&] {
        const double t0 = threadMicros();
        for (int i = 0; i < kPairsPerRound; ++i)
            if (!raw.run())
                qFatal("raw open failed");
        return (threadMicros() - t0) / kPairsPerRound;
    };
    for (int round = 0; round < kRounds; ++round) {
        double s = 0, c = 0;
        if (round % 2) {
            c = timeRaw();
            s = timeSession();
        } else {
            s = timeSession();
            c = timeRaw();
        }
        session.push_back(s);
        cipher.push_back(c);
        ratio.push_back(s / c);
    }
    const double s = median(session), c = median(cipher), r = median(ratio);
    std::printf(
        "median over %d rounds (thread CPU time): session %.2f us/pair (%.0f MB/s), raw %.2f "
        "us/pair (%.0f MB/s), ratio %.2f, envelope share %.0f%%\n",
        kRounds, s, kChunk / s, c, kChunk / c, r, 100.0 * (1.0 - 1.0 / r));
    bench::figure("seal+open 16 KiB through E2ESession, share of a fair raw AES-256-GCM", ">= 80%",
                  100.0 / r >= 80.0, "%.1f%% (%.1f vs %.1f us/pair)", 100.0 / r, s, c);
}

}  // namespace

// The session's hello timer needs an application object for its QTimer.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printMedianRatio();
    return 0;
}
