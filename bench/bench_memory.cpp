// Peak memory of the app, each state in a fresh process of its own on a private profile, read
// from the kernel's high-water mark of the process's resident set (VmHWM) once the state has
// settled; the development control plane answers from this process, so its memory is not
// counted.
// - signed out: the app itself (the `varnu` executable) with no stored session, four seconds
//   after its start: its sign-in screen painted and its after-paint work done, the update
//   check among it; goal <= 48 MiB. Against services over https, as in use, OpenSSL comes on
//   top of it (about 5.5 MiB resident), whichever call is the first to need it;
// - three workspaces, one with 3,000 conversation events loaded, one with a full scrollback
//   (bench/memory_workspaces); goal <= 64 MiB.
// For scale the separately built minimal window's figure is printed beside them.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchFigure.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/PtyShell.h"
#include "devserver/TranscriptFeed.h"

namespace {

using namespace varnu;

constexpr const char kConversationWorkspace[] = "w_demo";
constexpr const char kScrollbackWorkspace[] = "w_fix";
constexpr const char kPlainWorkspace[] = "w_bench_plain";
constexpr int kConversationEvents = 3000;
constexpr int kSignedOutSettleMs = 4000;

// A process's resident high-water mark, in bytes (0 when unknown).
qint64 peakResidentOf(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The peak of one child, in bytes; negative on failure. The child says "peak <bytes>" itself,
// or, with `settleMs`, is read from outside that long after its start and then stopped. This
// process's event loop runs meanwhile, so the development control plane answers.
qint64 measureOnce(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& env, int settleMs = 0,
                   const std::function<void()>& whileRunning = {}) {
    QProcess child;
    child.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer watcher;
    if (whileRunning) {
        QObject::connect(&watcher, &QTimer::timeout, whileRunning);
        watcher.start(50);
    }
    qint64 outside = -1;
    QTimer settle;
    settle.setSingleShot(true);
    QObject::connect(&settle, &QTimer::timeout, &loop, [&] {
        outside = peakResidentOf(child.processId());
        loop.quit();
    });
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    child.start(program, arguments);
    if (settleMs > 0)
        settle.start(settleMs);
    loop.exec();
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(5000);
    }
    if (settleMs > 0)
        return outside > 0 ? outside : -1;
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("\npeak ") + 1;
    if (at <= 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program),
                     child.readAllStandardError().right(2000).constData());
        return -1;
    }
    for (const QByteArray& line : out.left(at).split('\n')) {
        if (!line.isEmpty() && !line.startsWith("painted"))
            std::printf("  %s\n", line.constData());
    }
    const QList<QByteArray> lines = out.mid(at + 5).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty())
            std::printf("  %s\n", lines[i].constData());
    }
    return lines.value(0).trimmed().toLongLong();
}

double mib(qint64 bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication parent(argc, argv);
    dev::DevServer server;
    if (server.listen(0) == 0) {
        std::fprintf(stderr, "the development control plane could not listen\n");
        return 1;
    }
    // A third live workspace on the demo host, beside the two it has.
    {
        dev::DemoState& state = dev::demo(server);
        Workspace plain = *state.workspace(QString::fromLatin1(kConversationWorkspace));
        plain.id = QString::fromLatin1(kPlainWorkspace);
        plain.name = QStringLiteral("docs@varnu-demo");
        plain.branch = QStringLiteral("docs");
        state.workspaces.push_back(plain);
    }
    // Enough of the recording that 3,000 events have happened when the workspace is first
    // watched; nothing is played live while the figure is taken.
    {
        QFile file(QStringLiteral(VARNU_SOURCE_DIR "/tools/devserver/fixtures/transcript.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no transcript fixture\n");
            return 1;
        }
        const QJsonArray recording = QJsonDocument::fromJson(file.readAll()).array();
        QJsonArray events;
        const int wanted = kConversationEvents * 5 / 4 + 8;
        for (int i = 0; i < wanted; ++i) {
            QJsonObject o = recording.at(i % recording.size()).toObject();
            const QString round = QStringLiteral("-r%1").arg(i / recording.size());
            o.insert("id", o.value("id").toString() + round);
            if (o.contains("tool")) {
                QJsonObject t = o.value("tool").toObject();
                t.insert("id", t.value("id").toString() + round);
                o.insert("tool", t);
            }
            if (o.contains("result")) {
                QJsonObject r = o.value("result").toObject();
                r.insert("toolUseId", r.value("toolUseId").toString() + round);
                o.insert("result", r);
            }
            events.append(o);
        }
        server.area<dev::TranscriptFeed>().setRecording(events);
        server.area<dev::TranscriptFeed>().setLiveInterval(3600 * 1000);
    }

    const auto privateEnv = [&](const QTemporaryDir& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("VARNU_KEYCHAIN_SUFFIX"), QStringLiteral("bench"));
        // Both services the app starts talking to are the development ones, as `scripts/run`
        // has them: left unset, the update check alone would reach for the hosted download
        // site over TLS, while every control-plane call stays on loopback.
        env.insert(QStringLiteral("VARNU_API"), server.baseUrl());
        env.insert(QStringLiteral("VARNU_DOWNLOADS"),
                   server.baseUrl() + QStringLiteral("downloads/"));
        return env;
    };

    // The scrollback workspace's shell prints well over the scrollback once its tab attaches.
    bool printed = false;
    const auto fillScrollback = [&] {
        auto& area = server.area<dev::AttachArea>();
        const QString id = QString::fromLatin1(kScrollbackWorkspace);
        if (printed || area.sockets(id).isEmpty())
            return;
        if (dev::PtyShell* shell = area.runningShell(id)) {
            printed = true;
            shell->write(
                "seq -f 'line %g of the build log: compiling src/module/file.cpp with "
                "the usual flags' 1 12000\n");
        }
    };

    constexpr int kRounds = 3;
    std::vector<double> minimal, signedOut, workspaces;
    for (int round = 0; round < kRounds; ++round) {
        {
            QTemporaryDir home;
            const qint64 m = measureOnce(QStringLiteral(VARNU_MINIMAL_WINDOW),
                                         {QStringLiteral("--peak")}, privateEnv(home));
            if (m > 0)
                minimal.push_back(mib(m));
        }
        QTemporaryDir home;
        const qint64 s =
            measureOnce(QStringLiteral(VARNU_APP), {}, privateEnv(home), kSignedOutSettleMs);
        printed = false;
        QTemporaryDir home2;
        const qint64 w = measureOnce(QStringLiteral(VARNU_MEMORY_WORKSPACES),
                                     {QString::fromLatin1(dev::DemoState::kDemoEmail),
                                      QString::fromLatin1(dev::DemoState::kDemoPassword)},
                                     privateEnv(home2), 0, fillScrollback);
        if (s < 0 || w < 0) {
            std::fprintf(stderr, "a child did not reach its state\n");
            return 1;
        }
        signedOut.push_back(mib(s));
        workspaces.push_back(mib(w));
    }
    const double m = varnu::bench::median(minimal);
    const double s = varnu::bench::median(signedOut);
    const double w = varnu::bench::median(workspaces);
    std::printf(
        "peak resident, median of %d: minimal window %.1f MiB, signed out %.1f MiB, "
        "three workspaces %.1f MiB\n",
        kRounds, m, s, w);
    varnu::bench::figure("peak memory signed out", "<= 48 MiB", s <= 48, "%.1f MiB (minimal %.1f)",
                         s, m);
    varnu::bench::figure("peak memory, 3 workspaces (3,000 events, full scrollback)", "<= 64 MiB",
                         w <= 64, "%.1f MiB (minimal %.1f)", w, m);
    return 0;
}
