/*
 * Checks that tabs turn into string ids and back, and that the tabs model restores, places,
 * activates, closes and prunes them by fixed rules. The fixture tests run a real TabsModel over an
 * ini file, so a test can seed the stored open list and active id, build a model on them, then
 * compare its state with what the file holds. The store is declared before the model because the
 * model keeps writing to it after construction. Opening a tab also activates it, which several
 * later expectations rely on.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "features/shell/TabsModel.h"
#include "platform/UserDefaults.h"

namespace varnu {
namespace {

// Prefix that sets the ids of hosts, shares and fixed pages apart from workspace ids, which are
// stored bare.
const QString kMark = QString(QChar(0x0001));

using Tabs = QList<VarnuTab>;

// Settings is left out of the round trip because its id can be written but does not parse back.
// The id "a:b" shows that a colon in a bare workspace id is not read as a separator.
TEST(VarnuTab, IdsParseBackToTheSameTab) {
    const Tabs tabs{VarnuTab::host("h1"), VarnuTab::workspace("w1"), VarnuTab::shared("w2"),
                    VarnuTab::overview(), VarnuTab::news(),          VarnuTab::workspace("a:b")};
    for (const VarnuTab& tab : tabs) {
        const std::optional<VarnuTab> back = VarnuTab::fromId(tab.id());
        ASSERT_TRUE(back.has_value()) << tab.id().toStdString();
        EXPECT_EQ(*back, tab);
    }
    EXPECT_EQ(VarnuTab::host("h1").id(), kMark + "host:h1");
    EXPECT_EQ(VarnuTab::shared("w").id(), kMark + "shared:w");
    EXPECT_EQ(VarnuTab::workspace("w").id(), "w");
    EXPECT_EQ(VarnuTab::settings().id(), kMark + "settings");
}

// A marked id has to match a known form exactly: "overviewx" is refused, and so is a host or share
// prefix with nothing after it. An unknown marked id does not fall back to being a workspace.
TEST(VarnuTab, IdsThatNameNoTab) {
    for (const QString& id : {QString(), kMark + "host:", kMark + "shared:", kMark + "settings",
                              kMark + "wsid", kMark + "overviewx", kMark}) {
        EXPECT_FALSE(VarnuTab::fromId(id).has_value()) << id.toStdString();
    }
    // The payload after the prefix is taken whole, colons and all.
    EXPECT_EQ(VarnuTab::fromId(kMark + "host:a:b"), VarnuTab::host("a:b"));
    // Equality takes in the kind of tab as well as its payload.
    EXPECT_FALSE(VarnuTab::host("x") == VarnuTab::workspace("x"));
}

// Each test gets its own temporary directory, while repeated calls to store() within a test open
// the same file, which is how a restart is imitated.
class TabsModelTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("varnu.ini"); }
    std::unique_ptr<QSettings> store() const {
        return std::make_unique<QSettings>(path(), QSettings::IniFormat);
    }

    QTemporaryDir dir;
};

// Of the five stored ids, the dashboard, the empty id and the host id without a payload are
// dropped, leaving w1 and news in their stored order.
TEST_F(TabsModelTest, RestoresDroppingUnparsableIdsAndTheDashboard) {
    {
        auto s = store();
        s->setValue(
            UserDefaults::openTabs.key,
            QStringList{kMark + "overview", "w1", kMark + "news", QString(), kMark + "host:"});
        s->setValue(UserDefaults::activeTab.key, kMark + "news");
    }
    auto s = store();
    TabsModel tabs(*s);
    EXPECT_EQ(tabs.open(), (Tabs{VarnuTab::workspace("w1"), VarnuTab::news()}));
    EXPECT_EQ(tabs.active(), VarnuTab::news());
}

// "w9" reads as a workspace tab but is not among the open ones, so being well formed is not enough
// to become active. A bad active id leaves the open list untouched.
TEST_F(TabsModelTest, ActiveFallsBackToTheDashboard) {
    for (const QVariant& active : {QVariant(kMark + "settings"), QVariant("w9"), QVariant(kMark),
                                   QVariant(42), QVariant()}) {
        {
            auto s = store();
            s->setValue(UserDefaults::openTabs.key, QStringList{"w1", "w2"});
            s->setValue(UserDefaults::activeTab.key, active);
        }
        auto s = store();
        TabsModel tabs(*s);
        EXPECT_EQ(tabs.active(), VarnuTab::overview()) << active.toString().toStdString();
        EXPECT_EQ(tabs.open().size(), 2);
    }
}

// Restoring drops the dashboard in memory only, and the stored list keeps its three entries.
// Duplicates are not merged either, so w1 comes back twice.
TEST_F(TabsModelTest, RestoringWritesNothing) {
    {
        auto s = store();
        s->setValue(UserDefaults::openTabs.key, QStringList{"w1", kMark + "overview", "w1"});
        s->setValue(UserDefaults::activeTab.key, "w1");
    }
    auto s = store();
    TabsModel tabs(*s);
    EXPECT_EQ(tabs.open(), (Tabs{VarnuTab::workspace("w1"), VarnuTab::workspace("w1")}));
    EXPECT_EQ(s->value(UserDefaults::openTabs.key).toStringList(),
              (QStringList{"w1", kMark + "overview", "w1"}));
}

// Ids with U+0001 go through the real file-backed store and come back whole, in a new
// process's view of the file (a fresh QSettings reads the file from disk).
TEST_F(TabsModelTest, IdsWithTheMarkSurviveTheSettingsFile) {
    {
        auto s = store();
        TabsModel tabs(*s);
        tabs.setActive(VarnuTab::news());
        tabs.openHost("host-1");
        tabs.openShared("ws-shared");
        tabs.openWorkspace("ws-1");
        tabs.openHost("host-2");
        s->sync();
    }
    auto s = store();
    TabsModel again(*s);
    EXPECT_EQ(again.open(),
              (Tabs{VarnuTab::news(), VarnuTab::host("host-1"), VarnuTab::host("host-2"),
                    VarnuTab::shared("ws-shared"), VarnuTab::workspace("ws-1")}));
    EXPECT_EQ(again.active(), VarnuTab::host("host-2"));

    // A single open tab also survives (the ini backend stores one-element lists as a string).
    again.close(VarnuTab::news());
    // After news and host-1 go, the active host-2 stands first, so closing it activates the new
    // first tab, ws-shared. Closing ws-1 then leaves that choice alone.
    again.close(VarnuTab::host("host-1"));
    again.close(VarnuTab::host("host-2"));
    again.close(VarnuTab::workspace("ws-1"));
    s->sync();
    auto s2 = store();
    TabsModel third(*s2);
    EXPECT_EQ(third.open(), (Tabs{VarnuTab::shared("ws-shared")}));
    EXPECT_EQ(third.active(), VarnuTab::shared("ws-shared"));
}

// Position depends on the kind of tab, not on when it was opened: news comes first, then hosts,
// then workspaces. A new host goes after the hosts already there, so b lands between a and w.
TEST_F(TabsModelTest, PlacementRules) {
    auto s = store();
    TabsModel tabs(*s);
    tabs.openWorkspace("w");
    tabs.openHost("a");
    tabs.setActive(VarnuTab::news());
    EXPECT_EQ(tabs.open(), (Tabs{VarnuTab::news(), VarnuTab::host("a"), VarnuTab::workspace("w")}));
    tabs.openHost("b");
    EXPECT_EQ(tabs.open(), (Tabs{VarnuTab::news(), VarnuTab::host("a"), VarnuTab::host("b"),
                                 VarnuTab::workspace("w")}));
    EXPECT_EQ(tabs.active(), VarnuTab::host("b"));

    // Settings and the dashboard are never added; an open tab is only activated.
    tabs.setActive(VarnuTab::settings());
    tabs.setActive(VarnuTab::overview());
    tabs.openWorkspace("w");
    EXPECT_EQ(tabs.open().size(), 4);
    EXPECT_EQ(tabs.active(), VarnuTab::workspace("w"));
    EXPECT_EQ(s->value(UserDefaults::activeTab.key).toString(), "w");
}

// The spies are created after the tab is opened, so they count only the repeated setActive.
// Removing the key first makes its return proof that the model saved although nothing changed.
TEST_F(TabsModelTest, SignalsOnlyOnRealChangeButSavesEveryTime) {
    auto s = store();
    TabsModel tabs(*s);
    tabs.openWorkspace("w");
    QSignalSpy openSpy(&tabs, &TabsModel::openChanged);
    QSignalSpy activeSpy(&tabs, &TabsModel::activeChanged);
    s->remove(UserDefaults::activeTab.key);
    tabs.setActive(VarnuTab::workspace("w"));
    EXPECT_EQ(openSpy.count(), 0);
    EXPECT_EQ(activeSpy.count(), 0);
    EXPECT_EQ(s->value(UserDefaults::activeTab.key).toString(), "w");
}

// One close scenario: the tabs and active tab beforehand, the tab closed, and the expected result.
// The open list may hold workspace tabs only, since the test rebuilds it from payloads through
// openWorkspace.
struct CloseCase {
    const char* name;
    Tabs open;
    VarnuTab active;
    VarnuTab closed;
    Tabs openAfter;
    VarnuTab activeAfter;
};

TEST_F(TabsModelTest, CloseRules) {
    const VarnuTab a = VarnuTab::workspace("a"), b = VarnuTab::workspace("b"),
                   c = VarnuTab::workspace("c"), h = VarnuTab::host("h");
    const CloseCase cases[] = {
        {"active in the middle goes left", {a, b, c}, b, b, {a, c}, a},
        {"active first takes the new first", {a, b, c}, a, a, {b, c}, b},
        {"active last goes left", {a, b, c}, c, c, {a, b}, b},
        {"only tab gives the dashboard", {a}, a, a, {}, VarnuTab::overview()},
        {"another tab leaves active alone", {a, b, c}, c, a, {b, c}, c},
        {"the dashboard is not closable", {a}, a, VarnuTab::overview(), {a}, a},
        {"a tab not open changes nothing", {a, b}, b, h, {a, b}, b},
    };
    for (const CloseCase& k : cases) {
        auto s = store();
        // The cases share one file, so without clearing it the new model would restore the tabs
        // the previous case left behind.
        s->clear();
        TabsModel tabs(*s);
        for (const VarnuTab& t : k.open)
            tabs.openWorkspace(t.payload());
        // The loop leaves the last opened tab active, so the case's own choice has to be set
        // afterwards.
        tabs.setActive(k.active);
        tabs.close(k.closed);
        EXPECT_EQ(tabs.open(), k.openAfter) << k.name;
        EXPECT_EQ(tabs.active(), k.activeAfter) << k.name;
    }
}

TEST_F(TabsModelTest, ReconcileOnlyAfterLoad) {
    auto s = store();
    TabsModel tabs(*s);
    tabs.openHost("h1");
    tabs.openWorkspace("w1");
    tabs.openShared("s1");
    tabs.openWorkspace("w2");
    tabs.setActive(VarnuTab::news());

    // With the loaded flag false, empty sets mean "not known yet" and all five tabs stay.
    tabs.reconcile({}, {}, QSet<QString>{}, false);
    EXPECT_EQ(tabs.open().size(), 5);

    // Shares not loaded: shared tabs stay, missing workspaces and hosts go.
    tabs.reconcile({"w2"}, {}, std::nullopt, true);
    EXPECT_EQ(tabs.open(),
              (Tabs{VarnuTab::news(), VarnuTab::shared("s1"), VarnuTab::workspace("w2")}));
    EXPECT_EQ(tabs.active(), VarnuTab::news());

    tabs.setActive(VarnuTab::shared("s1"));
    // An empty set of shares means they are loaded and there are none, unlike nullopt, so s1 goes
    // now. It was active at index 1, and the tab to its left, news, takes over.
    tabs.reconcile({"w2"}, {}, QSet<QString>{}, true);
    EXPECT_EQ(tabs.open(), (Tabs{VarnuTab::news(), VarnuTab::workspace("w2")}));
    EXPECT_EQ(tabs.active(), VarnuTab::news());
}

// The workspaces come in as prune's argument and the hosts from the source. With the source set,
// h1 is kept, while w1 is missing from the empty argument and goes; as the active tab it hands
// over to h1 on its left.
TEST_F(TabsModelTest, PruneReadsTheTargetsSource) {
    auto s = store();
    TabsModel tabs(*s);
    tabs.openHost("h1");
    tabs.openWorkspace("w1");
    tabs.prune({});  // no source: nothing loaded yet
    EXPECT_EQ(tabs.open().size(), 2);

    tabs.setTargetsSource([] { return TabTargets{{"h1"}, true, std::nullopt}; });
    tabs.prune({});
    EXPECT_EQ(tabs.open(), (Tabs{VarnuTab::host("h1")}));
    EXPECT_EQ(tabs.active(), VarnuTab::host("h1"));
}

}  // namespace
}  // namespace varnu
