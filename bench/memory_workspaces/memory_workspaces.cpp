// The memory bench's state of three open workspaces, built as its own executable that links
// what the app links and nothing of the bench's (the development control plane answers from
// the bench's process): the app's services, style and main window wired as the app wires them,
// only the keyring one in memory holding a signed-in session; the shell with three workspace
// tabs opened one after another: one with 3,000 conversation events loaded, page by page as a
// person scrolling up loads them, then read from the first event to the last, every screenful
// drawn, and its diff opened beside it with every file unfolded; one with a terminal whose
// scrollback is full (the bench makes its shell print once it is attached); one plain. Signs in
// with the e-mail and password it is given. Prints the process's resident high-water mark
// ("peak <bytes>") once settled. It runs offscreen or on a display (Xvfb), as it is started.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QSettings>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/AppServices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RootScreens.h"
#include "app/ui/WorkspaceListView.h"
#include "attach/WorkspaceSession.h"
#include "attach/ui/TerminalPane.h"
#include "design/VarnuFont.h"
#include "design/ui/FocusRing.h"
#include "design/ui/PlainToolTips.h"
#include "design/ui/VarnuStyle.h"
#include "features/conversation/ConversationModel.h"
#include "features/conversation/ui/ConversationList.h"
#include "features/diff/DiffModel.h"
#include "features/diff/ui/DiffListView.h"
#include "features/diff/ui/DiffPanel.h"
#include "features/shell/TabsModel.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "features/workspace/ui/WorkspaceHeader.h"
#include "platform/AppIdentity.h"
#include "platform/BundledResources.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "platform/SystemAppearance.h"
#include "platform/ui/TerminalView.h"
#include "state/AppModel.h"
#include "state/AppPhase.h"
#include "state/SessionStore.h"
#include "state/WorkspaceLive.h"
#include "wire/APIClient.h"
#include "wire/SystemReachability.h"

namespace {

using namespace varnu;

constexpr const char kConversationWorkspace[] = "w_demo";
constexpr const char kScrollbackWorkspace[] = "w_fix";
constexpr const char kPlainWorkspace[] = "w_bench_plain";
constexpr int kConversationEvents = 3000;

// The process's resident high-water mark, in bytes (0 when unknown).
qint64 peakResident() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The resident set, how it divides between the process's own memory and the pages of its
// mapped files, and its high-water mark after a step, for the reader.
void stage(const char* what) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    QByteArray rss, anon, file, hwm;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            rss = line.mid(6).simplified();
        else if (line.startsWith("RssAnon:"))
            anon = line.mid(8).simplified();
        else if (line.startsWith("RssFile:"))
            file = line.mid(8).simplified();
        else if (line.startsWith("VmHWM:"))
            hwm = line.mid(6).simplified();
    }
    std::printf("%s: resident %s (own %s, files %s), peak %s\n", what, rss.constData(),
                anon.constData(), file.constData(), hwm.constData());
}

// The peak, then (for the reader) how the resident set now divides between the process's own
// memory and the pages of its mapped files.
[[noreturn]] void reportAndExit() {
    stage("at the end");
    std::printf("peak %lld\n", peakResident());
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("RssAnon:") || line.startsWith("RssFile:"))
                std::printf("%s\n", line.simplified().constData());
        }
    }
    std::fflush(stdout);
    std::_Exit(0);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_memory child: %s\n", what);
    std::_Exit(1);
}

// How many times longer than natively each wait may take: VARNU_MEMORY_PATIENCE, for a run
// under a profiler (scripts/startup-order), 1 otherwise.
qint64 patience() {
    static const qint64 factor = std::max(1, qEnvironmentVariableIntValue("VARNU_MEMORY_PATIENCE"));
    return factor;
}

// Runs the event loop until `done()` or `ms` (times the patience) pass; answers done().
template <typename Pred>
bool spinUntil(Pred done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms * patience())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}

QCoro::Task<> signIn(APIClient& client, QString email, QString password, bool& done) {
    QCoro::Task<> call = client.logIn(std::move(email), std::move(password));
    co_await std::move(call);
    done = true;
}

void nameTheApp() {
    QApplication::setApplicationName(QString::fromLatin1(kAppName));
    QApplication::setOrganizationDomain("varnu.app");
    QApplication::setDesktopFileName(QString::fromLatin1(kBundleId));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    nameTheApp();
    // A session stored as an earlier start of the app leaves it.
    MemorySecretStore secrets;
    {
        APIClient first(secrets, SystemClock::shared());
        bool done = false;
        const QStringList args = QCoreApplication::arguments();
        if (args.size() < 3)
            fail("usage: memory_workspaces <e-mail> <password>");
        detach(signIn(first, args[1], args[2], done), "sign in");
        if (!spinUntil([&] { return done; }, 20000))
            fail("the sign-in did not finish");
    }

    // VarnuApp::startUp's steps, with the keyring above in place of the desktop's.
    ensureBundledResources();
    VarnuFont::registerBundledFonts();
    QApplication::setStyle(new VarnuStyle);
    FocusRing::install();
    PlainToolTips::install();
    QSettings settings;
    SystemReachability reachability;
    PortalAppearance appearance;
    auto services = std::make_unique<AppServices>(AppServices::System{
        settings, SystemClock::shared(), secrets, {}, &reachability, &appearance, {}});
    auto* window = new MainWindow(services->context(), RootScreens::defaults(*services));
    window->show();
    WorkspaceListView* shell = nullptr;
    if (!spinUntil(
            [&] {
                shell = window->findChild<WorkspaceListView*>();
                return shell && services->model().hasLoadedWorkspaces();
            },
            20000))
        fail("the signed-in shell did not show");
    spinFor(500);
    stage("signed in, the shell shown");

    const auto openTab = [&](const char* id) {
        shell->tabs().openWorkspace(QString::fromLatin1(id));
        WorkspaceDetail* page = nullptr;
        if (!spinUntil(
                [&] {
                    page = qobject_cast<WorkspaceDetail*>(shell->page());
                    return page && page->workspaceId() == QLatin1String(id) && page->session() &&
                           page->session()->state().kind == WorkspaceSession::State::Kind::ready;
                },
                20000))
            fail("a workspace did not attach");
        return page;
    };

    // The conversation, paged back as the person scrolling up does, to 3,000 events.
    WorkspaceDetail* page = openTab(kConversationWorkspace);
    Q_EMIT page->header()->conversationChosen();
    auto* conversation = dynamic_cast<ConversationModel*>(
        services->sessions().live(QString::fromLatin1(kConversationWorkspace))->conversation());
    if (!conversation)
        fail("the conversation pane did not open");
    if (!spinUntil(
            [&] {
                if (conversation->events().empty() || conversation->loading())
                    return false;
                if (conversation->events().size() >= size_t(kConversationEvents) ||
                    !conversation->hasMore())
                    return true;
                if (!conversation->loading() && !conversation->loadingMore())
                    conversation->loadEarlier();
                return false;
            },
            60000) ||
        conversation->events().size() < size_t(kConversationEvents)) {
        std::fprintf(stderr, "%zu events\n", conversation->events().size());
        fail("the conversation did not reach 3,000 events");
    }
    spinFor(500);
    stage("3,000 events loaded");

    // Read through from the first event to the last, a screenful a step, each one drawn.
    auto* list = page->conversationPane() ? page->conversationPane()->findChild<ConversationList*>()
                                          : nullptr;
    if (!list || !list->isVisible())
        fail("the conversation list is not shown");
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(0);
    int screens = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        ++screens;
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + std::max(1, bar->pageStep()));
    }
    if (screens < 10)
        fail("the conversation did not scroll");
    spinFor(300);
    std::printf("read through in %d screens, %lld pictures kept\n", screens,
                qlonglong(list->keptPictures()));
    stage("conversation read through");

    // Its diff beside it, every file unfolded.
    page->setShowingDiff(true);
    DiffPanel* diff = page->findChild<DiffPanel*>();
    if (!diff ||
        !spinUntil(
            [&] { return diff->isVisible() && diff->model() && !diff->model()->entries().empty(); },
            20000))
        fail("the diff did not show its files");
    diff->model()->expandAll();
    spinFor(500);
    if (diff->list()->contentHeight() <= 0 || !diff->list()->isVisible())
        fail("the diff's files are not shown");
    stage("diff open");

    // The terminal's scrollback filled by the shell's output (the parent makes the shell print
    // once this tab is attached).
    page = openTab(kScrollbackWorkspace);
    TerminalView* terminal = page->pane()->terminalView();
    if (!terminal || !spinUntil(
                         [&] {
                             return terminal->emulator().historySize() >=
                                    terminal->emulator().scrollbackLimit();
                         },
                         60000))
        fail("the scrollback did not fill");
    spinFor(500);
    stage("scrollback full");

    openTab(kPlainWorkspace);
    spinFor(1500);
    stage("third workspace open");
    reportAndExit();
}
