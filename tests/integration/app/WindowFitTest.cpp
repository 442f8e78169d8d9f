// The main window at its default size and at its smallest, with every band a new person
// meets up at once (an update, a sign-in the keyring refused, the offer to turn notifications
// on, two broadcasts): each band keeps to one line, and what the pages are for still shows
// in the room that is left. Laid out for real (shown, offscreen) and measured.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RootScreens.h"
#include "app/ui/RootView.h"
#include "app/ui/WindowBand.h"
#include "app/ui/WindowChrome.h"
#include "app/ui/WorkspaceListView.h"
#include "attach/ui/TerminalPane.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingTextArea.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/FocusRing.h"
#include "design/ui/ProseView.h"
#include "design/ui/VarnuStatCard.h"
#include "design/ui/VarnuStyle.h"
#include "devserver/DemoState.h"
#include "devserver/DownloadsArea.h"
#include "devserver/LongListSeed.h"
#include "features/native/AppUpdate.h"
#include "features/native/NativeNotifier.h"
#include "features/native/VarnuNative.h"
#include "features/native/ui/NativeBanners.h"
#include "features/settings/SettingsTab.h"
#include "features/settings/ui/SettingsDetail.h"
#include "features/shell/ui/OverviewDashboard.h"
#include "features/shell/ui/Sidebar.h"
#include "features/support/SupportCalls.h"
#include "features/support/ui/AccountCenterView.h"
#include "features/support/ui/StatusView.h"
#include "features/workspace/WorkspacePaneRoom.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "features/workspace/ui/WorkspaceHeader.h"
#include "features/workspace/ui/WorkspaceTitle.h"
#include "platform/LaunchAtLogin.h"
#include "platform/LauncherBadge.h"
#include "platform/SecretStore.h"
#include "platform/ui/TerminalView.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "support/RunTask.h"
#include "support/ScopedTheme.h"
#include "support/SignedInFixture.h"
#include "support/StandInNotificationServer.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/GuestAPI.h"

namespace varnu {
namespace {

using test::spinUntil;

// A widget's rectangle in its window's coordinates.
QRect inWindow(const QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The part of a widget a person can see: clipped by every ancestor (a scroll area's viewport
// included) and by the window.
QRect seen(const QWidget* w) {
    QRect r = inWindow(w);
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        r &= inWindow(p);
    return r;
}

bool wholeInView(const QWidget* w) {
    return w->isVisible() && !w->size().isEmpty() && seen(w) == inWindow(w);
}

// Whole in view as it stands, or once the nearest scrolling page around it has scrolled to it.
bool scrolledIntoView(QWidget* w) {
    if (wholeInView(w))
        return true;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
            scroll->ensureWidgetVisible(w, 0, 0);
            return wholeInView(w);
        }
    }
    return false;
}

std::string describe(const QWidget* w) {
    const QRect r = inWindow(w), s = seen(w);
    return QStringLiteral("%1 at %2,%3 %4x%5, seen %6,%7 %8x%9")
        .arg(w->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(s.x())
        .arg(s.y())
        .arg(s.width())
        .arg(s.height())
        .toStdString();
}

// The signed-in main window against the development control plane, with every band up.
// With VARNU_FIT_PREVIEW=<seconds> a test stays on screen that long for a screenshot.
class WindowFitTest : public test::SignedInFixture, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        // Measured in the app's own faces, as people see it.
        static const QStringList missingFaces = VarnuFont::registerBundledFonts();
        ASSERT_EQ(missingFaces, QStringList());
        clock.setNow(QDateTime::currentDateTimeUtc());
        SignedInFixture::SetUp();
        Endpoints::setDownloadsBaseForTesting(base().resolved(QUrl("downloads/")));
        // A newer build than this one is out.
        server->area<dev::DownloadsArea>().latest = QByteArray("999999\n");
        login = std::make_unique<LaunchAtLogin>(nullptr, dir.filePath("autostart"),
                                                QStringLiteral("/opt/varnu/bin/varnu"));
        services = std::make_unique<AppServices>(
            AppServices::System{*settings,
                                clock,
                                secrets,
                                {},
                                nullptr,
                                nullptr,
                                VarnuNative::Desktop{&desktop, &badge, login.get()}});
        if (qEnvironmentVariableIntValue("VARNU_FIT_PREVIEW") > 0) {
            QApplication::setStyle(new VarnuStyle);
            FocusRing::install();
        }
    }
    void TearDown() override {
        if (const int seconds = qEnvironmentVariableIntValue("VARNU_FIT_PREVIEW"); seconds > 0)
            test::runEventsFor(seconds * 1000);
        delete status;
        delete main;
        services->sessions().detachAll();
        SignedInFixture::TearDown();
    }

    // The window at `size` on the dashboard, every band shown.
    void openWithBands(QSize size) {
        main = new MainWindow(services->context(), RootScreens::defaults(*services));
        main->resize(size);
        main->show();
        services->native().start(services->model());
        ASSERT_TRUE(spinUntil([&] {
            return shell() && shell()->banners() && !services->model().workspaces().isEmpty();
        }));
        // The keyring refuses the next sign-in.
        secrets.refuseAll = std::make_pair(-1, QString("no default collection"));
        test::runTask(
            services->api().logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
        test::runTask(services->update().checkNow());
        ASSERT_TRUE(spinUntil([&] {
            return band("bandUpdate") && band("bandNotRemembered") && consent() &&
                   consent()->isVisible() && broadcasts().size() == 2;
        }));
        settle();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            test::runEventsFor(60);
        }
    }

    // The window at `size` on the demo workspace's page (its terminal), every band shown.
    void openWorkspace(QSize size) {
        ASSERT_NO_FATAL_FAILURE(openWithBands(size));
        shell()->tabs().openWorkspace(QString::fromLatin1(dev::DemoState::kDemoWorkspaceId));
        ASSERT_TRUE(spinUntil([&] {
            auto* detail = shell()->findChild<WorkspaceDetail*>();
            return detail && detail->findChild<TerminalView*>() &&
                   detail->header()->findChild<QWidget*>("workspaceStatus");
        }));
        settle();
    }

    WorkspaceListView* shell() const {
        return main ? qobject_cast<WorkspaceListView*>(main->rootView()->screen()) : nullptr;
    }
    WindowBand* band(const char* name) const {
        return main->findChild<WindowBand*>(QString::fromLatin1(name));
    }
    QWidget* consent() const {
        auto* banners = qobject_cast<NativeBanners*>(shell()->banners());
        return banners ? banners->consentCard() : nullptr;
    }
    QList<QWidget*> broadcasts() const {
        QList<QWidget*> rows;
        for (QWidget* row : main->findChildren<QWidget*>("broadcastRow"))
            if (row->isVisible())
                rows << row;
        return rows;
    }
    QWidget* page() const { return shell()->findChild<QWidget*>("contentColumn"); }

    test::RecordingNotifications desktop;
    LauncherBadge badge{nullptr, QStringLiteral("no-such-bus")};
    std::unique_ptr<LaunchAtLogin> login;
    QPointer<MainWindow> main;
    QPointer<StatusView> status;
    // A preview's theme; it goes after the windows it colours.
    std::unique_ptr<test::ScopedTheme> theme;
};

const QSize kFitSizes[] = {WindowChrome::kMainDefaultSize, WindowChrome::kMainMinimumSize};

INSTANTIATE_TEST_SUITE_P(Sizes, WindowFitTest, ::testing::ValuesIn(kFitSizes),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return QStringLiteral("w%1x%2")
                                 .arg(info.param.width())
                                 .arg(info.param.height())
                                 .toStdString();
                         });

// Every band is one line: the window's bands, the offer (its explanation folded away until
// asked for) and each broadcast; a long broadcast folds to its first line too.
TEST_P(WindowFitTest, EveryBandKeepsToOneLine) {
    ASSERT_NO_FATAL_FAILURE(openWithBands(GetParam()));
    for (const char* name : {"bandUpdate", "bandNotRemembered"}) {
        WindowBand* b = band(name);
        ASSERT_TRUE(b);
        EXPECT_TRUE(wholeInView(b)) << describe(b);
        EXPECT_LE(b->height(), WindowBand::kHeight) << name;
    }
    // The offer: its question and both answers on one line, as tall as the buttons.
    QWidget* card = consent();
    EXPECT_TRUE(wholeInView(card)) << describe(card);
    auto* turnOn = card->findChild<QAbstractButton*>("consentTurnOn");
    auto* notNow = card->findChild<QAbstractButton*>("consentNotNow");
    auto* more = card->findChild<QAbstractButton*>("consentDetailsToggle");
    for (QAbstractButton* b : {turnOn, notNow, more}) {
        ASSERT_TRUE(b);
        EXPECT_TRUE(wholeInView(b)) << describe(b);
        EXPECT_EQ(inWindow(b).center().y(), inWindow(turnOn).center().y()) << describe(b);
    }
    const int line = turnOn->height();
    const int cardPadding = 2 * 12;
    EXPECT_LE(card->height(), line + cardPadding + 2) << describe(card);
    // Details unfold the whole explanation, and fold it again.
    more->click();
    settle();
    QWidget* details = card->findChild<QWidget*>("consentDetails");
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->isVisible());
    EXPECT_GT(details->height(), line);
    EXPECT_GT(card->height(), line + cardPadding + 2);
    more->click();
    settle();
    EXPECT_FALSE(details->isVisible());
    EXPECT_LE(card->height(), line + cardPadding + 2);

    // Each broadcast: one line of its message.
    for (QWidget* row : broadcasts()) {
        auto* message = row->findChild<ProseView*>("broadcastMessage");
        ASSERT_TRUE(message);
        EXPECT_TRUE(wholeInView(row)) << describe(row);
        EXPECT_LE(message->height(), message->heightForWidth(QWIDGETSIZE_MAX / 4))
            << describe(message);
    }
}

// The dashboard under every band: each card keeps its texts inside it (it is given the
// height they need at its width), and the table shows rows, not only its header.
TEST_P(WindowFitTest, TheDashboardShowsItsCardsWholeAndItsTable) {
    ASSERT_NO_FATAL_FAILURE(openWithBands(GetParam()));
    auto* dashboard = shell()->findChild<OverviewDashboard*>();
    ASSERT_TRUE(dashboard);
    const QList<VarnuStatCard*> cards = dashboard->findChildren<VarnuStatCard*>();
    ASSERT_EQ(cards.size(), 4);
    for (VarnuStatCard* card : cards) {
        ASSERT_TRUE(card->isVisible());
        EXPECT_GT(card->width(), 0);
        EXPECT_GE(card->height(), card->heightForWidth(card->width())) << describe(card);
        EXPECT_LE(inWindow(card).right(), main->width()) << describe(card);
        // The caption reads whole: folded onto a second line when the card is narrow.
        const QStringList caption = card->labelLines();
        EXPECT_FALSE(caption.join(QString()).contains(u'\u2026')) << describe(card);
        EXPECT_EQ(caption.join(QString()).remove(u' '), card->accessibleName().remove(u' '))
            << describe(card);
    }
    if (GetParam() == WindowChrome::kMainDefaultSize) {
        // At the default size nothing of it has to be scrolled to.
        for (VarnuStatCard* card : cards)
            EXPECT_TRUE(wholeInView(card)) << describe(card);
    } else {
        // In the smallest window the page scrolls to its table rather than squeeze it.
        auto* scroller = dashboard->findChild<QScrollArea*>("overviewScroller");
        ASSERT_TRUE(scroller);
        scroller->ensureWidgetVisible(dashboard->table(), 0, 0);
        settle();
    }
    QWidget* table = dashboard->table()->viewport();
    EXPECT_GE(seen(table).height(), OverviewTable::kRowHeight) << describe(table);
}

// News under every band, the broadcasts' own included: the page scrolls as one under them
// to a list with room for its items, and the bands stay where they are.
TEST_P(WindowFitTest, TheNewsListShowsUnderTheBands) {
    ASSERT_NO_FATAL_FAILURE(openWithBands(GetParam()));
    shell()->tabs().setActive(VarnuTab::news());
    ASSERT_TRUE(spinUntil([&] { return shell()->findChild<QWidget*>("newsList"); }));
    settle();
    auto* list = shell()->findChild<QWidget*>("newsList");
    EXPECT_TRUE(list->isVisible());
    const QList<QWidget*> bar = broadcasts();
    ASSERT_EQ(bar.size(), 2);
    QScrollArea* pane = nullptr;
    for (QWidget* p = list->parentWidget(); p && !pane; p = p->parentWidget())
        pane = qobject_cast<QScrollArea*>(p);
    ASSERT_TRUE(pane);
    EXPECT_GE(inWindow(pane).top(), inWindow(bar.last()).bottom()) << describe(pane);
    pane->ensureWidgetVisible(list, 0, 0);
    settle();
    EXPECT_GE(seen(list).height(), 120) << describe(list);
    for (QWidget* row : bar)
        EXPECT_TRUE(wholeInView(row)) << describe(row);
    EXPECT_TRUE(wholeInView(band("bandUpdate")));
}

// The workspace page with its diff, or its files, beside the terminal: the page stays inside
// the window, and so does everything in the side pane, its right edge (its close control, the
// file preview) on screen. The side pane gives way first: the terminal is narrower than it
// reads well only while the pane is at its least, and the pane lays itself out in that.
TEST_P(WindowFitTest, TheSidePanesStayInsideTheWindow) {
    ASSERT_NO_FATAL_FAILURE(openWorkspace(GetParam()));
    auto* detail = shell()->findChild<WorkspaceDetail*>();
    const struct {
        const char* slot;
        int least;
    } sides[] = {{"diffSlot", WorkspaceDetail::kDiffMinimumWidth},
                 {"filesSlot", WorkspaceDetail::kFilesMinimumWidth}};
    for (const auto& [slot, least] : sides) {
        SCOPED_TRACE(slot);
        const bool diff = slot == std::string_view("diffSlot");
        detail->setShowingDiff(diff);
        detail->setShowingFiles(!diff);
        settle();
        QWidget* pane = detail->findChild<QWidget*>(slot);
        ASSERT_TRUE(pane);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_GE(pane->width(), least) << describe(pane);
        EXPECT_LE(inWindow(detail).right(), main->width() - 1) << describe(detail);
        EXPECT_LE(inWindow(pane).right(), main->width() - 1) << describe(pane);
        for (QWidget* w : pane->findChildren<QWidget*>())
            if (w->isVisible())
                EXPECT_LE(inWindow(w).right(), inWindow(pane).right()) << describe(w);
        EXPECT_TRUE(wholeInView(detail->header())) << describe(detail->header());
        auto* terminal = detail->findChild<TerminalView*>();
        ASSERT_TRUE(terminal);
        EXPECT_TRUE(terminal->isVisible());
        // The pane's least: its own, or what its content cannot be laid out in less than.
        int own = least;
        for (QWidget* content : pane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (content->isVisible() && content->width() > 1)
                own =
                    std::max(own, content->minimumWidth() > 0 ? content->minimumWidth()
                                                              : content->minimumSizeHint().width());
        const int readable =
            WorkspacePaneRoom::terminalMinimum(terminal->cellWidth(), 2 * TerminalView::kPadding);
        if (terminal->width() < readable)
            EXPECT_LE(pane->width(), own + 1) << describe(pane) << "; " << describe(terminal);
        // Usable beside the pane: what the smallest window leaves it, nearly 40 columns.
        EXPECT_GE(terminal->width(), WindowChrome::kMainMinimumSize.width() - Sidebar::kFullWidth -
                                         WorkspaceDetail::kFilesMinimumWidth - 4)
            << describe(terminal);
        if (!diff) {
            // The browser's own controls, laid out in the panel (the crumbs scroll in theirs).
            for (const char* name : {"filesBack", "filesForward", "filesUp", "filesFilter",
                                     "filesSort", "filesRefresh"}) {
                auto* w = pane->findChild<QWidget*>(QString::fromLatin1(name));
                ASSERT_TRUE(w) << name;
                EXPECT_TRUE(wholeInView(w)) << describe(w);
            }
            // The status line's texts are cut with an ellipsis, never clipped mid-letter.
            for (auto* text : pane->findChildren<QLabel*>()) {
                if (!text->isVisible() || text->text().isEmpty() || text->wordWrap())
                    continue;
                EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()),
                          text->contentsRect().width() + 1)
                    << describe(text) << " " << text->text().toStdString();
            }
            // Cut, not gone: who reads the files keeps a readable part of its line.
            auto* identity = pane->findChild<ElidedLabel*>("filesIdentity");
            ASSERT_TRUE(identity);
            EXPECT_FALSE(identity->fullText().isEmpty());
            EXPECT_TRUE(wholeInView(identity)) << describe(identity);
            EXPECT_GE(identity->width(), std::min(identity->sizeHint().width(), 64))
                << describe(identity) << " " << identity->text().toStdString();
            auto* list = pane->findChild<QWidget*>("filesList");
            if (list)
                EXPECT_GE(seen(list).height(), 2 * 24) << describe(list);
            // The note in the preview's place ("Select a file…") is read whole: laid out at
            // the height its lines need, and on screen or scrolled to, never cut at its edges.
            auto* note = pane->findChild<QWidget*>("filesPreviewNote");
            ASSERT_TRUE(note);
            ASSERT_TRUE(note->isVisible());
            int texts = 0;
            for (auto* text : note->findChildren<QLabel*>()) {
                if (!text->isVisible() || text->text().isEmpty())
                    continue;
                ++texts;
                EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                    << describe(text) << " " << text->text().toStdString();
                EXPECT_TRUE(scrolledIntoView(text))
                    << describe(text) << " " << text->text().toStdString();
            }
            EXPECT_GE(texts, 1);
        }
    }
}

// The workspace header keeps every control whole and gives the texts what is left by rank:
// the name is cut last, after the status word, the identity, the host and the branch have
// given their places up; a text never stands there as a bare ellipsis.
TEST_P(WindowFitTest, TheWorkspaceHeaderCutsTheNameLast) {
    ASSERT_NO_FATAL_FAILURE(openWorkspace(GetParam()));
    auto* detail = shell()->findChild<WorkspaceDetail*>();
    WorkspaceHeader* header = detail->header();
    ASSERT_TRUE(wholeInView(header)) << describe(header);
    for (QAbstractButton* b : header->findChildren<QAbstractButton*>()) {
        if (!b->isVisible())
            continue;
        EXPECT_TRUE(wholeInView(b)) << describe(b);
        EXPECT_GE(b->width(), b->sizeHint().width()) << describe(b);
    }
    const ElidedLabel* name = header->title()->label();
    ASSERT_TRUE(name->isVisible());
    // The demo workspace's name fits whole in the smallest window.
    EXPECT_EQ(name->text(), name->fullText()) << describe(name);
    const QStringList lower{"workspaceStatus", "identityChip", "workspaceHost", "branchChip"};
    for (const QString& part : lower) {
        auto* w = header->findChild<QWidget*>(part);
        ASSERT_TRUE(w) << part.toStdString();
        if (!w->isVisible())
            continue;
        EXPECT_TRUE(wholeInView(w)) << describe(w);
        EXPECT_GE(w->width(), std::min(w->sizeHint().width(), 40)) << describe(w);
    }
    if (GetParam() == WindowChrome::kMainDefaultSize) {
        // At the default size nothing has to give way.
        for (const QString& part : lower)
            EXPECT_TRUE(header->findChild<QWidget*>(part)->isVisible()) << part.toStdString();
    }
}

// The Shell switch keeps the person's choice whatever the room. Pressed where the column has
// no room for the shell beside the terminal's usable height, the switch stays on and the
// terminal keeps its height; room given back (a taller window) brings the shell on screen
// without another press, and taking the room away again hides it with the switch still on.
TEST_P(WindowFitTest, TheShellSwitchKeepsItsChoiceUntilThereIsRoom) {
    ASSERT_NO_FATAL_FAILURE(openWorkspace(GetParam()));
    auto* detail = shell()->findChild<WorkspaceDetail*>();
    auto* tab = detail->header()->findChild<QAbstractButton*>("tab.shell");
    ASSERT_TRUE(tab);
    ASSERT_TRUE(wholeInView(tab)) << describe(tab);
    QTest::mouseClick(tab, Qt::LeftButton);
    settle();
    QWidget* terminal = detail->pane();
    const TerminalView* view = detail->pane()->terminalView();
    ASSERT_TRUE(view);
    const int usable = WorkspacePaneRoom::terminalMinimumHeight(view->cellSize().height(),
                                                                2 * TerminalView::kPadding);
    const auto shellShown = [&] {
        QWidget* pane = detail->shellPane();
        return pane && pane->isVisible() && pane->height() >= 140 && wholeInView(pane);
    };
    const auto choiceKept = [&] {
        EXPECT_TRUE(tab->isChecked());
        EXPECT_TRUE(detail->showingShell());
        EXPECT_TRUE(terminal->isVisible());
        EXPECT_GE(terminal->height(), usable) << describe(terminal);
    };
    choiceKept();
    const bool small = GetParam() == WindowChrome::kMainMinimumSize;
    // The default window has the room; the smallest, under every band, does not.
    EXPECT_EQ(shellShown(), !small) << (detail->shellPane() ? describe(detail->shellPane()) : "");
    if (small)
        EXPECT_TRUE(detail->shellPane() == nullptr || !detail->shellPane()->isVisible());

    main->resize(GetParam().width(), GetParam().height() + 240);
    settle();
    choiceKept();
    EXPECT_TRUE(shellShown()) << (detail->shellPane() ? describe(detail->shellPane()) : "");

    main->resize(WindowChrome::kMainMinimumSize);
    settle();
    choiceKept();
    EXPECT_FALSE(detail->shellPane() && detail->shellPane()->isVisible());

    // Pressed again, the switch turns the choice off: nothing comes back with the room.
    QTest::mouseClick(tab, Qt::LeftButton);
    main->resize(GetParam().width(), GetParam().height() + 240);
    settle();
    EXPECT_FALSE(tab->isChecked());
    EXPECT_FALSE(detail->shellPane() && detail->shellPane()->isVisible());
}

// The account centre asks for more room than the smallest window has: it keeps inside the
// window, its title, tabs and Done on screen, and its page scrolls instead.
TEST_P(WindowFitTest, TheAccountCentreStaysInsideTheWindow) {
    ASSERT_NO_FATAL_FAILURE(openWithBands(GetParam()));
    shell()->openAccountCentre();
    settle();
    auto* card = main->findChild<QWidget*>("accountCentre");
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(QRect(QPoint(0, 0), main->size()).contains(inWindow(card))) << describe(card);
    for (const char* name : {"accountCentreTabs", "accountCentreDone"}) {
        auto* part = card->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(part) << name;
        EXPECT_TRUE(wholeInView(part)) << describe(part);
    }
    // Its feedback page: the description keeps its least height and no more, so at the
    // default size the send button shows under it without scrolling; in the smallest window
    // the page scrolls to it.
    auto* centre = qobject_cast<AccountCenterView*>(card);
    ASSERT_TRUE(centre);
    centre->showTab(AccountCenterView::Tab::feedback);
    settle();
    auto* send = card->findChild<QWidget*>("feedbackSend");
    auto* details = card->findChild<QWidget*>("feedbackDetailsField");
    ASSERT_TRUE(send && details);
    ASSERT_TRUE(send->isVisible());
    EXPECT_GE(send->height(), send->sizeHint().height()) << describe(send);
    EXPECT_GE(qobject_cast<BillingTextArea*>(details)->box()->height(), 150) << describe(details);
    if (GetParam() == WindowChrome::kMainDefaultSize)
        EXPECT_TRUE(wholeInView(send)) << describe(send);
    else
        EXPECT_TRUE(scrolledIntoView(send)) << describe(send);
}

// For looking at a page under every band: VARNU_FIT_PREVIEW=<seconds> keeps it on screen,
// VARNU_FIT_SCENE picks it, as words separated by commas: dark, small (the smallest window),
// and one page: dashboard (the default), news, terminal, conversation, diff, files, shell,
// hosts (a host's page), agents (the sidebar's list of hosts), shared (a conversation shared
// with the person), status, signin (signed out), or settings:<tab> (team, feedback...); a
// sheet over it: new (the new-workspace sheet), centre (the account centre; centre-feedback on
// its feedback page) or report (a workspace's problem report, over its terminal).
// For example:
//   scripts/screenshot fit.png --wait 6 --size 1100x700 -- env VARNU_FIT_PREVIEW=10
//     VARNU_FIT_SCENE=dark,diff build/test/tests/varnu_integration_tests
//     --gtest_filter='WindowFitPreview.*'
class WindowFitPreview : public WindowFitTest {};

TEST_F(WindowFitPreview, Page) {
    if (qEnvironmentVariableIntValue("VARNU_FIT_PREVIEW") <= 0)
        GTEST_SKIP() << "a preview: set VARNU_FIT_PREVIEW";
    const QStringList scene = qEnvironmentVariable("VARNU_FIT_SCENE").split(u',');
    // Held by the fixture: the window stays on screen after this body, until the tear-down.
    theme = std::make_unique<test::ScopedTheme>(scene.contains("dark"));
    if (scene.contains("shared"))
        dev::seedSharedWithMe(*server, 2);
    ASSERT_NO_FATAL_FAILURE(openWithBands(
        scene.contains("small") ? WindowChrome::kMainMinimumSize : WindowChrome::kMainDefaultSize));
    main->move(0, 0);
    const QString workspace = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);
    for (const QString& word : scene) {
        if (word == "news")
            shell()->tabs().setActive(VarnuTab::news());
        if (word == "hosts")
            shell()->tabs().setActive(
                VarnuTab::host(QString::fromLatin1(dev::DemoState::kDemoHostId)));
        if (word == "agents")
            shell()->findChild<Sidebar*>("sidebar")->setMode(SidebarMode::agents);
        if (word == "shared") {
            // The second seeded share is accepted, so its conversation opens.
            const QString fix = QStringLiteral("w_fix");
            test::runEventsFor(500);
            shell()->tabs().openShared(fix);
        }
        if (word.startsWith("settings:")) {
            if (const std::optional<SettingsTab> tab = SettingsCatalog::fromRaw(word.mid(9)))
                shell()->openSettings(*tab);
        }
        if (word == "status") {
            status = new StatusView(liveStatusFetch(services->guest()), clock);
            WindowChrome::configureStatus(status);
            status->move(0, 0);
            status->show();
        }
        if (QStringList{"terminal", "conversation", "diff", "files", "shell", "report"}.contains(
                word)) {
            shell()->tabs().openWorkspace(workspace);
            ASSERT_TRUE(spinUntil([&] { return shell()->findChild<WorkspaceDetail*>(); }));
            auto* detail = shell()->findChild<WorkspaceDetail*>();
            test::runEventsFor(500);
            if (word == "conversation")
                Q_EMIT detail->header()->conversationChosen();
            detail->setShowingDiff(word == "diff");
            detail->setShowingFiles(word == "files");
            detail->setShowingShell(word == "shell");
            if (word == "report")
                detail->reportProblem();
        }
    }
    if (scene.contains("signin")) {
        shell()->signOut();
        ASSERT_TRUE(spinUntil([&] { return !shell(); }));
    }
    if (scene.contains("new"))
        shell()->openNewWorkspace();
    if (scene.contains("centre") || scene.contains("centre-feedback"))
        shell()->openAccountCentre();
    if (scene.contains("centre-feedback"))
        if (auto* centre = main->findChild<AccountCenterView*>())
            centre->showTab(AccountCenterView::Tab::feedback);
    settle();
    EXPECT_TRUE(main->isVisible());
}

}  // namespace
}  // namespace varnu
