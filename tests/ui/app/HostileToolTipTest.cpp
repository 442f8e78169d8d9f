/*
 * Feeds names full of markup through the sidebar, title strip, window band, tab bar and agent
 * mark, and checks that their tooltips read exactly as the names were written. shownAs stands in
 * for the tooltip label: it applies Qt's own guess between rich and plain text and returns what a
 * person would read. The expected value is therefore the raw name, whatever escaping the tooltip
 * string itself carries. The shared fixture puts the same name on a host and a workspace.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include "app/RootRouting.h"
#include "app/ui/TitleStrip.h"
#include "app/ui/WindowBand.h"
#include "design/ui/AgentMark.h"
#include "design/ui/PlainToolTip.h"
#include "features/shell/ui/AttentionPulse.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/TabBar.h"
#include "platform/ReduceMotion.h"
#include "support/NavFixtures.h"

namespace varnu {
namespace {

// Names another organisation member (or the server) controls. The image names a file that
// does not exist: rendered as rich text, the tooltip would try to load it.
const QString kHostile = QStringLiteral(R"(<b>x</b><img src="file:///nonexistent/varnu.png">)");

// What a tooltip label shows for `tip`: it takes rich text exactly when Qt guesses so.
QString shownAs(const QString& tip) {
    QTextDocument doc;
    if (Qt::mightBeRichText(tip))
        doc.setHtml(tip);
    else
        doc.setPlainText(tip);
    return doc.toPlainText();
}

// Deferred deletes are sent explicitly because processEvents() alone does not deliver them here,
// outside a running event loop.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST(PlainToolTip, ShowsEveryTextAsWritten) {
    const QString cases[] = {
        kHostile,
        "plain name",
        "a <b>late</b> tag",
        "two\nlines <i>x</i>",
        "&lt;b&gt; already escaped",
        "<!DOCTYPE html><p>x</p>",
        "  <p>leading  blanks",
        "<b>a</b>\n  b",
        "",
    };
    for (const QString& text : cases) {
        // A line break may come back as U+2028, the line separator, so it is mapped to a newline
        // before the comparison. The empty string must come back empty too.
        EXPECT_EQ(shownAs(PlainToolTip::of(text)).replace(QChar(0x2028), u'\n'), text)
            << text.toStdString();
    }
    // Text Qt shows as plain anyway keeps its plain form.
    EXPECT_EQ(PlainToolTip::of("plain name"), "plain name");
}

class HostileToolTips : public ::testing::Test {
protected:
    HostileToolTips() : settings(dir.filePath("varnu.ini"), QSettings::IniFormat), tabs(settings) {
        data.hasLoadedWorkspaces = true;
        AgentHost h = test::host("h1");
        h.hostname = kHostile;
        data.hosts = {h};
        Workspace w = test::workspace("w1");
        w.name = kHostile;
        w.agentHostHostname = kHostile;
        data.workspaces = {w};
    }
    // The tooltip is global to the application, so one left showing would still be there for the
    // next test.
    void TearDown() override { QToolTip::hideText(); }

    // The order matters: settings opens a file inside dir, and tabs is built on settings. Members
    // are constructed from the top down and destroyed in reverse.
    QTemporaryDir dir;
    QSettings settings;
    TabsModel tabs;
    NavigationData data;
};

TEST_F(HostileToolTips, HoveringASidebarRowShowsTheNameAsWritten) {
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, {}, pulse);
    sidebar.resize(248, 700);
    sidebar.setData(data);
    sidebar.show();
    settle();
    SidebarListView* list = sidebar.list();
    // Stay empty unless the list really holds an item of that kind, so the assertion after the
    // loop stops the test before a missing one is dereferenced.
    std::optional<QPoint> row, header;
    for (qsizetype i = 0; i < list->list().items.size(); ++i) {
        const SidebarItem::Kind kind = list->list().items[i].kind;
        // A point 40 pixels in and 8 down from the item's corner, so the hover lands inside the
        // item and not on its edge.
        const QPoint at = list->itemRect(i).topLeft() + QPoint(40, 8);
        if (kind == SidebarItem::Kind::workspaceRow)
            row = at;
        else if (kind == SidebarItem::Kind::groupHeader)
            header = at;
    }
    ASSERT_TRUE(row && header);

    const auto hover = [&](QPoint at) {
        // Sends the event Qt would send after the pointer has rested, with the position in
        // viewport and in screen coordinates, so the test needs no real pointer and no waiting.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &help);
        settle();
        return shownAs(QToolTip::text());
    };
    EXPECT_EQ(hover(*row), kHostile);
    // A group header's tooltip goes on after the host name, so the test checks how it begins.
    EXPECT_TRUE(hover(*header).startsWith(kHostile + " — ")) << QToolTip::text().toStdString();
    // The label on screen holds no image: nothing was loaded.
    const QLabel* label = nullptr;
    // Qt shows the tooltip in a top-level label of its own, found here by object name. If none is
    // visible, the image check below is skipped.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "qtooltip_label" && w->isVisible())
            label = qobject_cast<QLabel*>(w);
    if (label) {
        QTextDocument doc;
        // Parsing and writing the HTML again tells a real image from escaped text: an image comes
        // out as an <img tag, while escaped markup comes out as &lt;img and does not match.
        doc.setHtml(label->text());
        EXPECT_FALSE(doc.toHtml().contains("<img")) << label->text().toStdString();
    }
}

TEST_F(HostileToolTips, WidgetsShowOutsideTextAsWritten) {
    MeResponse me;
    AccountSummary org;
    org.id = "a";
    org.name = kHostile;
    me.currentAccount = org;
    me.accounts = {org};
    NavigationData withMe = data;
    withMe.me = me;
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, {}, pulse);
    sidebar.setData(withMe);
    auto* organisation = sidebar.findChild<QAbstractButton*>("organisation");
    ASSERT_TRUE(organisation);

    TitleStrip strip;
    strip.setUser(AccountNames{kHostile, std::nullopt, QString("Ada"), QString("Lovelace")});

    WindowBand band(WindowBandSpec{WindowBandSpec::Kind::CantReach, WindowBandSpec::Rule::Warning,
                                   "Can't reach Varnu", kHostile});
    QLabel* bandText = nullptr;
    // Finds the label by its raw text, so the assertion below also proves that the band shows the
    // detail unchanged.
    for (QLabel* l : band.findChildren<QLabel*>())
        if (l->text() == kHostile)
            bandText = l;
    ASSERT_TRUE(bandText);

    // The workspace is opened first so that the bar has a tab named after its id to find.
    tabs.openWorkspace("w1");
    TabBar bar(tabs);
    bar.resize(900, 38);
    bar.setData(data);
    settle();
    QWidget* tab = bar.findChild<QWidget*>("tab:w1");
    ASSERT_TRUE(tab);

    AgentMark mark(kHostile, 16);

    EXPECT_EQ(shownAs(organisation->toolTip()), kHostile);
    EXPECT_EQ(shownAs(strip.accountButton()->toolTip()), kHostile);
    EXPECT_EQ(shownAs(bandText->toolTip()), kHostile);
    // Checks the beginning alone, which leaves room for more text after the name.
    EXPECT_TRUE(shownAs(tab->toolTip()).startsWith(kHostile)) << tab->toolTip().toStdString();
    EXPECT_EQ(shownAs(mark.toolTip()), kHostile);
}

}  // namespace
}  // namespace varnu
