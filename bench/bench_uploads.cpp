// Uploads over loopback to the development control plane.
// - Time: a 20 MiB upload three ways in the same run: the product's plain path (the upload
//   queue over its upload socket), a bare WebSocket client sending the same frames on the
//   same attach route and waiting for the same acknowledgement, and the product's sealed path
//   (the queue through the encrypted relay of a live encrypted session).
// - Memory: the peak extra resident memory of one upload, plain and sealed, of 2 and 20 MiB,
//   each in a fresh process of its own with the control plane in another process; the bare
//   client's peak on the same route is the baseline. Goal: at most 32 MiB at any size.
// The pacing of both paths waits on a clock that jumps: the figures measure the work, not the
// deliberate pauses, and nothing but the queues' own bounds holds the sender back.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotimer.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include "BenchFigure.h"
#include "attach/APIClientAttachAuth.h"
#include "attach/WorkspaceSession.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/UploadArea.h"
#include "e2e/E2EAttachDriver.h"
#include "e2e/E2EDeviceRegistry.h"
#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "features/uploads/UploadAttachSocket.h"
#include "features/uploads/UploadStore.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "platform/VarnuKeychain.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/WireUploads.h"

#include <malloc.h>

using namespace varnu;

namespace {

constexpr qint64 kBytes = 20 * 1024 * 1024;
const QString kPlain = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);
const QString kSealed = QStringLiteral("w_nav_live");

// Wall time moves as usual; a sleep returns at once and moves the clock's own time on.
class JumpingClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    std::chrono::milliseconds monotonic() const override {
        return std::chrono::milliseconds(m_wall.elapsed()) + m_jumped;
    }
    // The pacing's short pauses are jumped over (after a turn of the event loop); the
    // long waits (heartbeats, time-outs) wait as they would.
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override {
        if (duration <= std::chrono::milliseconds(100)) {
            m_jumped += duration;
            duration = std::chrono::milliseconds(0);
        }
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(duration);
        co_await qCoro(timer).waitForTimeout();
    }

private:
    QElapsedTimer m_wall = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    std::chrono::milliseconds m_jumped{0};
};

template <typename Pred>
bool spin(Pred done, int ms = 120000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

template <typename T>
T run(QCoro::Task<T> task) {
    std::optional<T> out;
    bool done = false;
    auto wrap = [](QCoro::Task<T> t, std::optional<T>* o, bool* d) -> QCoro::Task<> {
        *o = co_await std::move(t);
        *d = true;
    };
    auto runner = wrap(std::move(task), &out, &done);
    if (!spin([&] { return done; }))
        qFatal("bench task did not finish");
    return std::move(*out);
}
void run(QCoro::Task<> task) {
    bool done = false;
    auto wrap = [](QCoro::Task<> t, bool* d) -> QCoro::Task<> {
        co_await std::move(t);
        *d = true;
    };
    auto runner = wrap(std::move(task), &done);
    if (!spin([&] { return done; }))
        qFatal("bench task did not finish");
}

struct Rig {
    std::unique_ptr<dev::DevServer> server;
    JumpingClock clock;
    MemorySecretStore secrets;
    std::unique_ptr<APIClient> api;
    std::unique_ptr<APIClientAttachAuth> auth;
    E2EDeviceRegistry registry{secrets, VarnuKeychain::service(), clock};
    HostTrustStore pins{secrets, VarnuKeychain::service(), clock};
    HostTrustService trust{pins};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SessionStore> sessions;
    std::unique_ptr<UploadStore> uploads;
    QTemporaryDir dir;
    QUrl file;
    Workspace plain;
    Workspace sealed;

    // With no base, the control plane answers from this process.
    explicit Rig(qint64 bytes = kBytes, QUrl base = {}) {
        if (base.isEmpty()) {
            server = std::make_unique<dev::DevServer>();
            if (server->listen(0) == 0)
                qFatal("devserver did not listen");
            base = QUrl(server->baseUrl());
        }
        Endpoints::setApiBaseForTesting(base);
        api = std::make_unique<APIClient>(secrets, clock);
        run(api->logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
        auth = std::make_unique<APIClientAttachAuth>(*api);
        model = std::make_unique<AppModel>(*api, &registry);
        run(model->reload());
        sessions = std::make_unique<SessionStore>(
            [this] {
                auto driver = std::make_unique<E2EAttachDriver>(
                    E2EGateServices::live(*api, &registry, &trust, &pins, nullptr, clock), clock);
                return std::make_unique<WorkspaceSession>(*auth, std::move(driver), clock);
            },
            clock);
        uploads =
            std::make_unique<UploadStore>(*model, *sessions, UploadCalls::live(*api), *auth, clock);
        for (const Workspace& w : model->workspaces()) {
            if (w.id == kPlain)
                plain = w;
            if (w.id == kSealed)
                sealed = w;
        }
        // Written a mebibyte at a time: the file's bytes are not held here.
        QByteArray piece(1024 * 1024, Qt::Uninitialized);
        QFile f(dir.filePath("big.bin"));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("bench file not opened");
        for (qint64 at = 0; at < bytes; at += piece.size()) {
            for (qint64 i = 0; i < piece.size(); ++i)
                piece[i] = char(((at + i) * 2654435761u) >> 13);
            const qint64 n = std::min<qint64>(piece.size(), bytes - at);
            if (f.write(piece.constData(), n) != n)
                qFatal("bench file not written");
        }
        f.close();
        file = QUrl::fromLocalFile(f.fileName());
        openSealed();
    }

    void openSealed() {
        UploadCoordinator& queue = uploads->bind(sealed);
        WorkspaceSession& session = sessions->ensure(kSealed)->session();
        session.open(sealed);
        E2EGate& gate = *session.encryption().gate();
        // The host's key is asked about once per control plane: a later process finds it
        // already trusted there.
        if (!spin([&] { return bool(gate.prompt()) || !queue.blocker(); }))
            qFatal("no trust prompt");
        if (gate.prompt()) {
            gate.onTrusted = [&session] { session.manualReconnect(); };
            run(gate.confirmTrust());
        }
        if (!spin([&] { return !queue.blocker(); }))
            qFatal("sealed channel not ready");
    }

    void forgetUploads(const QString& id) {
        QDir(server->area<dev::UploadArea>().localFolder(*server, id)).removeRecursively();
    }

    // The product: one file through the queue, to its acknowledgement.
    void product(const Workspace& w) {
        UploadCoordinator& queue = uploads->bind(w);
        queue.dismissFinished();
        queue.enqueue({file});
        if (!spin([&] { return queue.activeCount() == 0; }) ||
            queue.items().back().phase.kind != UploadItem::Phase::Kind::done)
            qFatal("product upload failed");
    }

    // The baseline: a bare WebSocket on the same route, the same frames, the same answer.
    void bare() {
        QWebSocket ws;
        QNetworkRequest request(Endpoints::attach(kPlain, Endpoints::AttachKind::agent));
        request.setRawHeader("Authorization", "Bearer " + api->currentAccessToken()->toUtf8());
        bool attached = false;
        bool acked = false;
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString& text) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            attached |= o.value("type").toString() == u"attached";
            acked |= o.value("type").toString() == u"upload_ack";
        });
        ws.open(request);
        if (!spin([&] { return attached; }))
            qFatal("bare socket did not attach");
        QFile f(file.toLocalFile());
        f.open(QIODevice::ReadOnly);
        const QByteArray data = f.readAll();
        const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
        const qint64 chunks = uploadChunkCount(data.size());
        auto send = [&ws](const QJsonObject& o) {
            ws.sendTextMessage(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        };
        send({{"type", "upload.begin"},
              {"uploadId", id},
              {"filename", "big.bin"},
              {"size", data.size()},
              {"chunkCount", chunks}});
        for (qint64 i = 0; i < chunks; ++i) {
            const QByteArray part = data.mid(i * kUploadChunkBytes, kUploadChunkBytes);
            send({{"type", "upload.chunk"},
                  {"uploadId", id},
                  {"chunkIndex", i},
                  {"data", QString::fromLatin1(part.toBase64())}});
        }
        send({{"type", "upload.end"}, {"uploadId", id}});
        if (!spin([&] { return acked; }))
            qFatal("bare upload was not acknowledged");
        ws.close();
    }
};

double wallMs(const std::function<void()>& step) {
    QElapsedTimer t;
    t.start();
    step();
    return double(t.nsecsElapsed()) / 1e6;
}

// One line of this process's /proc status, in bytes (0 when unknown).
qint64 statusBytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() *
                   1024;
    return 0;
}

// A child: serves the development control plane until it is stopped, its port in `portFile`.
int serve(const QString& portFile) {
    dev::DevServer server;
    const quint16 port = server.listen(0);
    QFile f(portFile);
    if (port == 0 || !f.open(QIODevice::WriteOnly))
        return 1;
    f.write(QByteArray::number(port));
    f.close();
    return QCoreApplication::exec();
}

// A child: one upload of `mib` MiB by `how` ("plain", "sealed", "bare") against the control
// plane at `port`; prints the peak resident memory it added, over what the process held once
// everything up to the upload itself was ready.
int measure(const QString& how, qint64 mib, quint16 port) {
    Rig rig(mib * 1024 * 1024, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    malloc_trim(0);
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        qFatal("the peak resident size cannot be reset");
    reset.close();
    const qint64 before = statusBytes("VmRSS:");
    if (how == u"plain")
        rig.product(rig.plain);
    else if (how == u"sealed")
        rig.product(rig.sealed);
    else
        rig.bare();
    std::printf("extra %lld\n", static_cast<long long>(statusBytes("VmHWM:") - before));
    return 0;
}

double mibOf(qint64 bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

// Runs this program again with `arguments`; answers the "extra" it prints, -1 on failure.
qint64 childExtra(const QStringList& arguments) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", child.readAllStandardError().right(2000).constData());
        return -1;
    }
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("extra (-?\\d+)"))
                                          .match(QString::fromUtf8(child.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

void memoryFigures() {
    QTemporaryDir dir;
    const QString portFile = dir.filePath("port");
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), portFile});
    quint16 port = 0;
    spin(
        [&] {
            QFile f(portFile);
            if (f.open(QIODevice::ReadOnly))
                port = quint16(f.readAll().toUInt());
            return port != 0;
        },
        30000);
    if (port == 0)
        qFatal("the control plane's process did not listen");
    constexpr qint64 kGoal = 32 * 1024 * 1024;
    for (const qint64 mib : {2, 20}) {
        const QString size = QString::number(mib);
        const QString at = QString::number(port);
        const qint64 bare = childExtra({"--measure", "bare", size, at});
        for (const char* how : {"plain", "sealed"}) {
            const qint64 extra = childExtra({"--measure", how, size, at});
            const QByteArray name = QByteArray::number(mib) + " MiB " + how +
                                    " upload: peak extra memory (bare client baseline)";
            bench::figure(name.constData(), "<= 32 MiB", extra >= 0 && extra <= kGoal,
                          "%.1f MiB, %.2fx the file, %.2fx bare (%.1f MiB)", mibOf(extra),
                          double(extra) / double(mib * 1024 * 1024),
                          bare > 0 ? double(extra) / double(bare) : 0.0, mibOf(bare));
        }
    }
    server.kill();
    server.waitForFinished(5000);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == u"--serve")
        return serve(args[2]);
    if (args.size() == 5 && args[1] == u"--measure")
        return measure(args[2], args[3].toLongLong(), quint16(args[4].toUInt()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    memoryFigures();

    // The figures: alternating rounds, medians of wall time (the server answers on the same
    // thread, the file is read on a worker).
    Rig rig;
    std::vector<double> product, bare, sealed;
    for (int round = 0; round < 5; ++round) {
        product.push_back(wallMs([&] { rig.product(rig.plain); }));
        rig.forgetUploads(kPlain);
        bare.push_back(wallMs([&] { rig.bare(); }));
        rig.forgetUploads(kPlain);
        sealed.push_back(wallMs([&] { rig.product(rig.sealed); }));
        rig.forgetUploads(kSealed);
    }
    const double p = bench::median(product), b = bench::median(bare), s = bench::median(sealed);
    bench::figure("20 MiB plain upload vs bare WebSocket client, same frames", "<= 1.5x",
                  p <= 1.5 * b, "%.2fx (%.0f ms vs %.0f ms)", p / b, p, b);
    bench::figure("20 MiB sealed upload vs plain upload", "<= 1.5x", s <= 1.5 * p,
                  "%.2fx (%.0f ms vs %.0f ms)", s / p, s, p);
    return 0;
}
