// Cold start to the first painted window: the app (started through main.cpp's own entry
// point, a fresh process from this binary) against a minimal window (one QWidget, its own
// executable linking only Qt Widgets), alternating, timed from the start of the process to the
// end of the window's first paint. Goal: the app takes at most 1.3x the minimal window. The
// children get a private home, settings and runtime folder, and an API address nothing
// answers, so they read no real profile and wait on no network.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "BenchFigure.h"
#include "app/ui/AppMain.h"
#include "app/ui/MainWindow.h"

namespace {

// Says "painted" on standard output once the first paint of a window that `counts` accepts
// has ended, then quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<bool(QWidget*)> counts) : m_counts(std::move(counts)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && m_counts(widget->window())) {
                m_seen = true;
                // After the paint itself: the next turn of the event loop.
                QMetaObject::invokeMethod(
                    qApp,
                    [] {
                        std::printf("painted\n");
                        std::fflush(stdout);
                        std::_Exit(0);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> m_counts;
    bool m_seen = false;
};

int runApp(int argc, char** argv) {
    FirstPaint first([](QWidget* w) { return qobject_cast<varnu::MainWindow*>(w) != nullptr; });
    return varnu::runVarnu(argc, argv, [&first] { qApp->installEventFilter(&first); });
}

// Milliseconds from starting the child to its "painted" line; negative on failure.
double startOnce(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    if (!child.waitForStarted(10000))
        return -1;
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(30000))
            break;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const bool painted = child.readLine().startsWith("painted");
    if (!child.waitForFinished(10000))
        child.kill();
    if (!painted)
        std::fprintf(stderr, "%s: %s\n", qPrintable(program),
                     child.readAllStandardError().constData());
    return painted ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::string_view(argv[1]) == "--child") {
        int childArgc = 1;
        return runApp(childArgc, argv);
    }

    QCoreApplication parent(argc, argv);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("VARNU_KEYCHAIN_SUFFIX"), QStringLiteral("bench"));
    env.insert(QStringLiteral("VARNU_API"), QStringLiteral("http://127.0.0.1:9/"));
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList appArgs{QStringLiteral("--child"), QStringLiteral("app")};
    const QString minimalWindow = QStringLiteral(VARNU_MINIMAL_WINDOW);
    const auto startApp = [&] { return startOnce(self, appArgs, env); };
    const auto startMinimal = [&] { return startOnce(minimalWindow, {}, env); };

    constexpr int kRounds = 41;
    std::vector<double> app, minimal, ratios;
    // One start of each first, so both find the libraries in the page cache.
    startApp();
    startMinimal();
    for (int round = 0; round < kRounds; ++round) {
        double a = 0, m = 0;
        if (round % 2) {
            a = startApp();
            m = startMinimal();
        } else {
            m = startMinimal();
            a = startApp();
        }
        if (a < 0 || m < 0) {
            std::fprintf(stderr, "a start did not paint its window\n");
            return 1;
        }
        app.push_back(a);
        minimal.push_back(m);
        ratios.push_back(a / m);
    }
    const double ratio = varnu::bench::median(ratios);
    std::printf("cold start to first paint, median of %d rounds: app %.1f ms, minimal %.1f ms\n",
                kRounds, varnu::bench::median(app), varnu::bench::median(minimal));
    varnu::bench::figure("cold start to first painted window vs a separately built minimal window",
                         "<= 1.3x", ratio <= 1.3, "%.2fx (%.0f vs %.0f ms)", ratio,
                         varnu::bench::median(app), varnu::bench::median(minimal));
    return 0;
}
