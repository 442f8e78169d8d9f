// The encrypted attach driver in process: a keystroke to its sealed frame on the socket's
// send callback, and 16 KiB sealed out and opened in through the driver against raw OpenSSL
// AES-256-GCM on buffers of the same size, in the same run.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <chrono>
#include <vector>

#include "BenchFigure.h"
#include "RawAesGcm.h"
#include "devserver/SimulatedAgentCrypto.h"
#include "e2e/E2EAttachDriver.h"
#include "e2e/E2ESession.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"

using namespace varnu;

namespace {

// Used both as a count of characters and a count of bytes: textChunk() holds only ASCII letters,
// so 16384 characters become 16384 bytes of UTF-8.
constexpr int kChunk = 16384;
const QString kWorkspace = QStringLiteral("ws_bench");

// Finishes without suspending. The value is taken by copy into the coroutine's frame, so it does
// not depend on the caller's variable.
template <class T>
QCoro::Task<T> answer(T value) {
    co_return value;
}

// A driver whose channel is ready: admitted by a gate that trusts the simulated agent's
// host, keyed by a real signed exchange with that agent.
struct ReadyDriver {
    // Must stay declared before agent, which is initialised from these keys.
    dev::SimulatedHostKeys keys = dev::SimulatedHostKeys::generate();
    dev::SimulatedAgentCrypto agent{kWorkspace, keys};
    std::unique_ptr<E2EAttachDriver> driver;
    qint64 sentFrames = 0;
    qint64 written = 0;

    // Builds the channel synchronously: preflight creates the session, then the agent's replies to
    // the captured hello frames give it a key. Either step failing ends the bench, so no figure is
    // taken on a channel that is not ready.
    ReadyDriver() {
        E2EGateServices s;
        s.ensureRegistered = [] {
            return answer(E2EDeviceRegistry::Registration::registeredAs("fp", {}));
        };
        // Made once, outside the lambda, so that each call of identity yields the same device key.
        const QByteArray devicePrivate = Crypto::x25519GeneratePrivateKey();
        s.identity = [devicePrivate] { return DeviceIdentity(devicePrivate); };
        HostKeyIdentity host{"h", keys.ed25519Public, keys.x25519Public, keys.fingerprint};
        s.resolve = [host](QString, QString) {
            HostTrustService::Resolution r;
            r.kind = HostTrustService::Resolution::Kind::trusted;
            r.key = host;
            r.fingerprint = host.fingerprint;
            return answer(r);
        };
        s.admitSealed = [](QString, bool) { return SealedMemory::Verdict::sealed; };
        s.makeSession = [](QString id, DeviceIdentity identity, QString fp, HostKeyIdentity key) {
            return std::make_shared<E2ESession>(id, identity, fp, key, SystemClock::shared());
        };
        driver = std::make_unique<E2EAttachDriver>(s, SystemClock::shared());
        // The first sendRaw holds a reference to this local, so it has to be replaced before the
        // constructor returns.
        QStringList hello;
        driver->sendRaw = [&hello](const QByteArray& frame) { hello << QString::fromUtf8(frame); };
        AttachTarget target{kWorkspace, true, false, {}};
        // The task is not awaited: the services above answer without suspending, and the check
        // that follows confirms that a session exists by now.
        auto preflight = driver->preflight(target);
        if (!driver->hasSession())
            qFatal("bench driver was not admitted");
        driver->socketOpened();
        for (const QString& frame : hello)
            for (const QString& reply : agent.handleClientFrame(frame))
                auto consumed = driver->consume(reply.toUtf8());
        if (!driver->session()->isReady())
            qFatal("bench driver did not become ready");
        // From here frames are only counted, so sending costs next to nothing in the timed work.
        // Both callbacks capture this, so the object must stay where it was constructed.
        driver->sendRaw = [this](const QByteArray& frame) {
            benchmark::DoNotOptimize(frame);
            ++sentFrames;
        };
        driver->writeOutput = [this](const QByteArray& text) { written += text.size(); };
    }
};

QString textChunk() {
    QString text(kChunk, Qt::Uninitialized);
    // Cycles through a to z: index 27 gives 27 % 26 = 1, the letter b.
    for (int i = 0; i < kChunk; ++i)
        text[i] = QChar(u'a' + i % 26);
    return text;
}

struct RawPair : bench::RawAesGcmPair {
    RawPair() : RawAesGcmPair(textChunk().toUtf8()) {}
};

// Counts only this thread's processor time, so waiting and work done on other threads do not show
// in the result.
double secondsOf(const std::function<void()>& work) {
    const double start = bench::threadCpuSeconds();
    work();
    return bench::threadCpuSeconds() - start;
}

void BM_DriverKeystroke(benchmark::State& state) {
    ReadyDriver ready;
    for (auto _ : state)
        ready.driver->sendInput(QStringLiteral("k"));
}
BENCHMARK(BM_DriverKeystroke);

void BM_DriverSealAndOpen16K(benchmark::State& state) {
    ReadyDriver ready;
    const QString text = textChunk();
    // As the socket hands frames over: UTF-8.
    const QByteArray output = ready.agent.sealOutput(text.toUtf8()).toUtf8();
    // The agent sealed the output once, before the loop, so its own sealing is not timed; the same
    // frame is opened again in each iteration.
    for (auto _ : state) {
        ready.driver->sendInput(text);
        auto consumed = ready.driver->consume(output);
    }
    // One chunk is counted per iteration although one is sealed and another opened. The raw
    // benchmark counts the same way, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_DriverSealAndOpen16K);

void BM_RawOpenSSL16K(benchmark::State& state) {
    RawPair raw;
    for (auto _ : state)
        raw.run();
    state.SetBytesProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_RawOpenSSL16K);

// The figures, in thread CPU time: interleaved rounds so a busy machine slows both sides
// alike.
void printFigures() {
    ReadyDriver ready;
    std::vector<double> keystrokes;
    for (int i = 0; i < 5000; ++i) {
        // The counter is read and checked outside the timed call, so the check adds nothing to the
        // sample.
        const qint64 before = ready.sentFrames;
        keystrokes.push_back(secondsOf([&] { ready.driver->sendInput(QStringLiteral("k")); }));
        if (ready.sentFrames != before + 1)
            qFatal("a keystroke did not leave as one sealed frame");
    }
    const double keyMs = bench::median(keystrokes) * 1000;
    bench::figure("keystroke to sealed frame (driver)", "< 1 ms", keyMs < 1.0, "%.3f ms", keyMs);

    const QString text = textChunk();
    const QByteArray output = ready.agent.sealOutput(text.toUtf8()).toUtf8();
    RawPair raw;
    std::vector<double> ratios;
    // Output written before the rounds is subtracted in the check after them.
    const qint64 writtenBefore = ready.written;
    constexpr int kRounds = 30;
    constexpr int kPairs = 20;
    const auto driverPairs = [&] {
        return secondsOf([&] {
            for (int i = 0; i < kPairs; ++i) {
                ready.driver->sendInput(text);
                auto consumed = ready.driver->consume(output);
            }
        });
    };
    const auto rawPairs = [&] {
        return secondsOf([&] {
            for (int i = 0; i < kPairs; ++i)
                raw.run();
        });
    };
    // Alternating which goes first, so neither side always runs on what the other left
    // behind in the caches and the clock.
    for (int round = 0; round < kRounds; ++round) {
        double d = 0, r = 0;
        // Even rounds start with the driver and odd ones with the raw cipher, 15 of each in 30
        // rounds.
        if (round % 2) {
            r = rawPairs();
            d = driverPairs();
        } else {
            d = driverPairs();
            r = rawPairs();
        }
        // Raw time over driver time, so higher is better for the driver: 7 ms raw against 10 ms
        // through the driver gives 0.70, which just meets the goal.
        ratios.push_back(r / d);
    }
    // Expects 30 x 20 x 16384 = 9,830,400 bytes. Without this, frames that were dropped rather
    // than opened would make the driver look faster than it is.
    if (ready.written - writtenBefore != qint64(kRounds) * kPairs * kChunk)
        qFatal("the driver did not write every opened chunk");
    const double ratio = bench::median(ratios);
    bench::figure("seal+open 16 KiB through the driver vs raw OpenSSL", ">= 0.70", ratio >= 0.70,
                  "%.2f", ratio);
}

}  // namespace

int main(int argc, char** argv) {
    // Created first because the session's hello timer needs an application object.
    QCoreApplication app(argc, argv);
    // Runs before the benchmark library reads its arguments, so the figures are printed whatever
    // filter is given to it.
    printFigures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
