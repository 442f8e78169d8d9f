// Peak memory of the app, each state in a fresh process of its own on a private profile, read
// from the kernel's high-water mark of the process's resident set (VmHWM) once the state has
// settled; the development control plane answers from this process, so its memory is not
// counted.
// - signed out: the app itself (the `varnu` executable) with no stored session, four seconds
//   after its start: its sign-in screen painted and its after-paint work done, the update
//   check among it. As people have it, every service is reached over https: the control plane
//   answers through a TLS front (bench/TlsFront.h) whose certificate the child trusts, its
//   root store seen in place of the system's in a mount namespace of its own (made in a user
//   namespace: no privilege needed; where none can be made the figure is not taken and the
//   bench fails); goal <= 48 MiB.
//   Beside it, the same start with both services over plain http on loopback, as
//   `scripts/run` has them: what TLS adds;
// - three workspaces, one with 3,000 conversation events loaded and read through with its
//   diff open, one with a full scrollback (bench/memory_workspaces), offscreen and drawn under
//   Xvfb; goal <= 64 MiB for each.
// For scale the separately built minimal window's figure is printed beside them.
// With VARNU_MEMORY_PROFILE=<file> (scripts/startup-order) no figure is taken: the
// three-workspace child runs once, offscreen, under callgrind, which writes its profile there.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchFigure.h"
#include "TlsFront.h"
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
// How many times slower than natively a child runs under callgrind, at most.
constexpr int kProfiledPatience = 60;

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
                   const std::function<void()>& whileRunning = {}, int limitMs = 180000) {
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
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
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

    // The https front and the root store its child trusts.
    bench::TlsFront front;
    const quint16 tlsPort = front.listen(server.port());
    QTemporaryDir roots;
    const QString rootStore = roots.filePath(QStringLiteral("certs"));
    if (tlsPort == 0 || !front.trustStore(rootStore)) {
        std::fprintf(stderr, "the https front could not start\n");
        return 1;
    }
    const QString httpsBase = QStringLiteral("https://127.0.0.1:%1/").arg(tlsPort);

    const auto privateEnv = [&](const QTemporaryDir& home, const QString& base) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("VARNU_KEYCHAIN_SUFFIX"), QStringLiteral("bench"));
        // Both services the app starts talking to are the development ones, over `base`.
        env.insert(QStringLiteral("VARNU_API"), base);
        env.insert(QStringLiteral("VARNU_DOWNLOADS"), base + QStringLiteral("downloads/"));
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

    // The signed-out start over https, in a mount namespace where the front's root store
    // stands in for the system's (only that child sees it). The namespace is made inside a
    // user namespace of the child's own, which needs no privilege (`unshare -m` alone needs
    // CAP_SYS_ADMIN). Where none can be made, the figure is not taken at all: the app would
    // meet a certificate it does not trust and stop short of what people's starts do.
    const QStringList namespaceArguments{QStringLiteral("--user"),
                                         QStringLiteral("--map-root-user"),
                                         QStringLiteral("--mount"), QStringLiteral("--")};
    const bool namespaced =
        QProcess::execute(
            QStringLiteral("unshare"),
            namespaceArguments + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                             QStringLiteral("mount --bind \"$0\" /etc/ssl/certs"),
                                             rootStore}) == 0;
    const auto overHttps = [&](QStringList& arguments) {
        arguments = namespaceArguments +
                    QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("mount --bind \"$0\" /etc/ssl/certs && exec \"$@\""),
                                rootStore, QStringLiteral(VARNU_APP)};
        return QStringLiteral("unshare");
    };

    // `bench_memory signed-out` or `bench_memory workspaces` takes only those figures.
    const QStringList only =
        QCoreApplication::arguments().mid(1).filter(QRegularExpression(QStringLiteral("^[a-z]")));
    const bool wantSignedOut = only.isEmpty() || only.contains(QStringLiteral("signed-out"));
    if (wantSignedOut && !namespaced)
        std::fprintf(stderr,
                     "no mount namespace could be made (unshare --user --map-root-user --mount "
                     "failed; are unprivileged user namespaces off?): the signed-out figure is "
                     "not taken\n");
    const bool wantWorkspaces = only.isEmpty() || only.contains(QStringLiteral("workspaces"));
    const bool xvfb = !QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty();

    const QString profile = qEnvironmentVariable("VARNU_MEMORY_PROFILE");
    if (!profile.isEmpty()) {
        QTemporaryDir home;
        QProcessEnvironment env = privateEnv(home, server.baseUrl());
        env.insert(QStringLiteral("VARNU_MEMORY_PATIENCE"), QString::number(kProfiledPatience));
        const QStringList arguments{QStringLiteral("--tool=callgrind"),
                                    QStringLiteral("--demangle=no"),
                                    QStringLiteral("--callgrind-out-file=") + profile,
                                    QStringLiteral(VARNU_MEMORY_WORKSPACES),
                                    QString::fromLatin1(dev::DemoState::kDemoEmail),
                                    QString::fromLatin1(dev::DemoState::kDemoPassword)};
        const qint64 w = measureOnce(QStringLiteral("valgrind"), arguments, env, 0, fillScrollback,
                                     180000 * kProfiledPatience);
        if (w < 0) {
            std::fprintf(stderr, "the profiled three-workspace child did not reach its state\n");
            return 1;
        }
        return 0;
    }

    constexpr int kRounds = 3;
    std::vector<double> minimal, signedOut, signedOutPlain, workspaces, workspacesXvfb;
    for (int round = 0; round < kRounds; ++round) {
        {
            QTemporaryDir home;
            const qint64 m =
                measureOnce(QStringLiteral(VARNU_MINIMAL_WINDOW), {QStringLiteral("--peak")},
                            privateEnv(home, server.baseUrl()));
            if (m > 0)
                minimal.push_back(mib(m));
        }
        if (wantSignedOut && namespaced) {
            QTemporaryDir home, homePlain;
            QStringList arguments;
            const QString program = overHttps(arguments);
            const int checksBefore = bench::TlsFront::answeredWatched.load();
            const qint64 s =
                measureOnce(program, arguments, privateEnv(home, httpsBase), kSignedOutSettleMs);
            if (bench::TlsFront::answeredWatched.load() == checksBefore) {
                std::fprintf(stderr, "the update check was not answered over https\n");
                return 1;
            }
            const qint64 p =
                measureOnce(QStringLiteral(VARNU_APP), {}, privateEnv(homePlain, server.baseUrl()),
                            kSignedOutSettleMs);
            if (s < 0 || p < 0) {
                std::fprintf(stderr, "a signed-out child did not run\n");
                return 1;
            }
            signedOut.push_back(mib(s));
            signedOutPlain.push_back(mib(p));
        }
        if (wantWorkspaces) {
            // Offscreen, then drawn on a display of its own.
            for (const bool onDisplay : {false, true}) {
                if (onDisplay && !xvfb)
                    continue;
                printed = false;
                QTemporaryDir home;
                QProcessEnvironment env = privateEnv(home, server.baseUrl());
                QString program = QStringLiteral(VARNU_MEMORY_WORKSPACES);
                QStringList arguments{QString::fromLatin1(dev::DemoState::kDemoEmail),
                                      QString::fromLatin1(dev::DemoState::kDemoPassword)};
                if (onDisplay) {
                    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
                    arguments = QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                                            QStringLiteral("-screen 0 1400x900x24"), program} +
                                arguments;
                    program = QStringLiteral("xvfb-run");
                }
                const qint64 w = measureOnce(program, arguments, env, 0, fillScrollback);
                if (w < 0) {
                    std::fprintf(stderr, "the three-workspace child did not reach its state\n");
                    return 1;
                }
                (onDisplay ? workspacesXvfb : workspaces).push_back(mib(w));
            }
        }
    }
    const double m = varnu::bench::median(minimal);
    if (wantSignedOut && !namespaced)
        varnu::bench::figure("peak memory signed out, update check over https", "<= 48 MiB", false,
                             "not taken: no mount namespace");
    if (wantSignedOut && namespaced) {
        const double s = varnu::bench::median(signedOut);
        const double p = varnu::bench::median(signedOutPlain);
        std::printf(
            "signed out, median of %d: %.1f MiB over https, %.1f MiB over plain http; minimal "
            "window %.1f MiB\n",
            kRounds, s, p, m);
        varnu::bench::figure("peak memory signed out, update check over https", "<= 48 MiB",
                             s <= 48, "%.1f MiB (plain http %.1f, minimal %.1f)", s, p, m);
    }
    if (wantWorkspaces) {
        const double w = varnu::bench::median(workspaces);
        const double x = varnu::bench::median(workspacesXvfb);
        std::printf(
            "three workspaces, median of %d: %.1f MiB offscreen, %.1f MiB under Xvfb; "
            "minimal window %.1f MiB\n",
            kRounds, w, x, m);
        varnu::bench::figure("peak memory, 3 workspaces, 3,000 events read, diff open: offscreen",
                             "<= 64 MiB", w <= 64, "%.1f MiB (minimal %.1f)", w, m);
        varnu::bench::figure("peak memory, 3 workspaces, 3,000 events read, diff open: Xvfb",
                             "<= 64 MiB", xvfb && x <= 64, xvfb ? "%.1f MiB" : "no xvfb-run", x);
    }
    return wantSignedOut && !namespaced ? 1 : 0;
}
