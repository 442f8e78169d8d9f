#include <gtest/gtest.h>

#include <functional>

#include "state/PlacesAlike.h"
#include "support/NavFixtures.h"

namespace varnu {
namespace {

using test::ago;
using test::workspace;

// A reload brings every record afresh: only a change of what the lists place a row by (which
// workspaces, their order, status, attention, host, and an ended one's last activity) makes
// the lists unlike.
TEST(PlacesAlike, OnlyWhatPlacesARowMakesListsUnlike) {
    QList<Workspace> before{workspace("a"), workspace("b", WorkspaceStatus::failed, "h2"),
                            workspace("c", WorkspaceStatus::idle)};
    before[1].lastActivity = ago(3600);
    struct Case {
        const char* name;
        std::function<void(QList<Workspace>&)> change;
        bool alike;
    };
    const Case cases[] = {
        {"nothing", [](QList<Workspace>&) {}, true},
        {"last output", [](QList<Workspace>& l) { l[0].lastOutput = QString("Compiling"); }, true},
        {"name", [](QList<Workspace>& l) { l[2].name = "renamed"; }, true},
        {"host name", [](QList<Workspace>& l) { l[0].agentHostHostname = "other.local"; }, true},
        {"a live one's activity", [](QList<Workspace>& l) { l[0].lastActivity = ago(5); }, true},
        {"status", [](QList<Workspace>& l) { l[2].status = WorkspaceStatus::running; }, false},
        {"attention", [](QList<Workspace>& l) { l[0].needsAttention = true; }, false},
        {"host", [](QList<Workspace>& l) { l[0].agentHostId = "h2"; }, false},
        {"an ended one's activity", [](QList<Workspace>& l) { l[1].lastActivity = ago(900000); },
         false},
        {"order", [](QList<Workspace>& l) { l.swapItemsAt(0, 2); }, false},
        {"another id", [](QList<Workspace>& l) { l[2].id = "d"; }, false},
        {"one more", [](QList<Workspace>& l) { l << workspace("d"); }, false},
        {"one fewer", [](QList<Workspace>& l) { l.removeLast(); }, false},
    };
    for (const Case& c : cases) {
        QList<Workspace> after = before;
        c.change(after);
        EXPECT_EQ(placesAlike(before, after), c.alike) << c.name;
    }
    EXPECT_TRUE(placesAlike({}, {}));
}

// Ids that stand where they stood are shared with the list before; an id that moved, or a
// row another list does not have, keeps its own.
TEST(PlacesAlike, IdsThatStayInPlaceAreShared) {
    const QList<Workspace> before{workspace("a"), workspace("b"), workspace("c")};
    // Read afresh: equal texts, strings of their own.
    QList<Workspace> after{workspace("a"), workspace("c"), workspace("b"), workspace("d")};
    for (Workspace& w : after)
        w.id = QString(w.id.constData(), w.id.size());
    ASSERT_FALSE(after[0].id.isSharedWith(before[0].id));
    shareIdsInPlace(before, after);
    EXPECT_TRUE(after[0].id.isSharedWith(before[0].id));
    EXPECT_FALSE(after[1].id.isSharedWith(before[2].id));
    EXPECT_FALSE(after[2].id.isSharedWith(before[1].id));
    const QStringList ids{after[0].id, after[1].id, after[2].id, after[3].id};
    EXPECT_EQ(ids, QStringList({"a", "c", "b", "d"}));
}

}  // namespace
}  // namespace varnu
