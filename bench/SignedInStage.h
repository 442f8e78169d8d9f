#pragma once

// What the benches of real views share: the development control plane in this process, seeded
// first, with the demo person signed in as the app is after an earlier start (the app's
// services booted on the stored session, the shell's models made), and a window on screen,
// up before anything is timed, in whose column a view is shown; and the timed show of one
// view there: the view made, polished, laid out and painted, with what it allocated.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "HeapInUse.h"
#include "ListBench.h"
#include "ViewTurns.h"
#include "app/AppServices.h"
#include "app/ShellScope.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "features/settings/ui/SettingsPaneContext.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu::bench {

struct SignedInStage {
    dev::DevServer server;
    QTemporaryDir dir;
    MemorySecretStore secrets;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<ShellScope> scope;
    std::unique_ptr<SettingsPaneContext> context;
    QWidget window;
    QVBoxLayout* column = new QVBoxLayout(&window);

    SignedInStage(const std::function<void(dev::DevServer&)>& seed, QSize size) {
        if (server.listen(0) == 0)
            std::abort();
        Endpoints::setApiBaseForTesting(QUrl(server.baseUrl()));
        seed(server);
        {
            APIClient first(secrets, SystemClock::shared());
            waitFor(first.logIn(QString::fromLatin1(dev::DemoState::kDemoEmail),
                                QString::fromLatin1(dev::DemoState::kDemoPassword)));
        }
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("d.ini")),
                                               QSettings::IniFormat);
        services = std::make_unique<AppServices>(
            AppServices::System{*settings, SystemClock::shared(), secrets});
        waitFor(services->model().boot());
        scope = services->makeShellScope();
        context = std::make_unique<SettingsPaneContext>(SettingsPaneContext{
            services->context(), scope->settings(), scope->settingsSelection(), {}});
        column->setContentsMargins(0, 0, 0, 0);
        window.resize(size);
        window.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
};

// A view made by `make` in the stage's window and shown whole, timed with what it allocated;
// deleted with this.
template <class View>
struct TimedShow {
    View* view = nullptr;
    double ms = 0;
    double bytes = 0;

    TimedShow(SignedInStage& stage, const std::function<View*()>& make) {
        const std::size_t before = heapInUse();
        const double start = threadCpuMs();
        view = make();
        stage.column->addWidget(view);
        finishUiTurn(view);
        ms = threadCpuMs() - start;
        bytes = double(heapInUse()) - double(before);
    }
    ~TimedShow() {
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TimedShow(const TimedShow&) = delete;
    TimedShow& operator=(const TimedShow&) = delete;
};

// `rounds` first shows of a `Shown` (a TimedShow's owner, made from `owner`) after one untimed
// for the fonts and caches: their times in ms and what each allocated in MiB.
template <class Shown, class Owner>
void timedShows(Owner& owner, int rounds, std::vector<double>& ms, std::vector<double>& mib) {
    { Shown warm(owner); }
    for (int round = 0; round < rounds; ++round) {
        Shown shown(owner);
        ms.push_back(shown.show.ms);
        mib.push_back(shown.show.bytes / (1024.0 * 1024.0));
    }
}

// One view's figures at one size.
struct ViewFigures {
    ListFigures list;
    double mib = 0;

    ViewFigures(const std::vector<double>& shows, const std::vector<double>& turns,
                std::vector<double> frames, const std::vector<double>& mibs)
        : mib(median(mibs)) {
        list.show = median(shows);
        list.turn = median(turns);
        list.frames = std::move(frames);
    }
};

// The figures of a view at 1,000 and 10,000 rows: times, frames, memory (`what`) and growth.
inline void viewFigures(const ListGoals& goals, const char* what, const ViewFigures& small,
                        const ViewFigures& large) {
    listFigures(goals, "1,000", small.list, "10,000", large.list);
    memoryFigures(goals, what, "1,000", small.mib, "10,000", large.mib);
}

// A view bench's whole run, offscreen unless told otherwise: `measure(rows)` at 1,000 and
// 10,000 rows in an application that times UI turns, then the figures of both and the growth.
inline int runViewBench(int& argc, char** argv, const std::function<ViewFigures(int)>& measure,
                        const ListGoals& goals, const char* what) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TurnApplication app(argc, argv);
    const ViewFigures small = measure(1'000);
    const ViewFigures large = measure(10'000);
    viewFigures(goals, what, small, large);
    return 0;
}

}  // namespace varnu::bench
