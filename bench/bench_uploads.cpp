// A 20 MiB upload over loopback to the development control plane, three ways in the same
// run: the product's plain path (the upload queue over its upload socket), a bare WebSocket
// client sending the same frames on the same attach route and waiting for the same
// acknowledgement, and the product's sealed path (the queue through the encrypted relay of
// a live encrypted session). The pacing of both paths waits on a clock that jumps: the
// figures measure the work, not the deliberate pauses.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotimer.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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
    dev::DevServer server;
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
    QByteArray bytes;
    Workspace plain;
    Workspace sealed;

    Rig() {
        if (server.listen(0) == 0)
            qFatal("devserver did not listen");
        Endpoints::setApiBaseForTesting(QUrl(server.baseUrl()));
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
        uploads = std::make_unique<UploadStore>(*model, *api, *auth, clock);
        for (const Workspace& w : model->workspaces()) {
            if (w.id == kPlain)
                plain = w;
            if (w.id == kSealed)
                sealed = w;
        }
        bytes.resize(kBytes);
        for (qint64 i = 0; i < kBytes; ++i)
            bytes[i] = char((i * 2654435761u) >> 13);
        QFile f(dir.filePath("big.bin"));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != kBytes)
            qFatal("bench file not written");
        f.close();
        file = QUrl::fromLocalFile(f.fileName());
        openSealed();
    }

    void openSealed() {
        UploadCoordinator& queue = uploads->bind(sealed, *sessions);
        WorkspaceSession& session = sessions->ensure(kSealed)->session();
        session.open(sealed);
        E2EGate& gate = *session.encryption().gate();
        if (!spin([&] { return bool(gate.prompt()); }))
            qFatal("no trust prompt");
        gate.onTrusted = [&session] { session.manualReconnect(); };
        run(gate.confirmTrust());
        if (!spin([&] { return !queue.blocker(); }))
            qFatal("sealed channel not ready");
    }

    void forgetUploads(const QString& id) {
        QDir(server.area<dev::UploadArea>().localFolder(server, id)).removeRecursively();
    }

    // The product: one file through the queue, to its acknowledgement.
    void product(const Workspace& w) {
        UploadCoordinator& queue = uploads->bind(w, *sessions);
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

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
