// The browse-roots sheet's rows: the rules a path is judged by, and that nothing can be
// edited or saved until the host's folders were read.
#include <gtest/gtest.h>

#include "features/hosts/BrowseRootsEditor.h"

namespace varnu {
namespace {

BrowseRootsEditor readyWith(const QStringList& values) {
    BrowseRootsEditor e;
    e.loaded({});
    for (const QString& v : values) {
        e.add();
        e.edit(e.rows().last().id, v);
    }
    return e;
}

TEST(BrowseRootsEditorTest, JudgesEachPath) {
    const QString long500 = "/" + QString(499, 'a');
    // One grapheme made of two code points counts once.
    const QString accents = "/" + QString(498, 'a') + QStringLiteral("e\u0301");
    const struct {
        QString value;
        std::optional<QString> problem;
    } cases[] = {
        {"   ", std::nullopt},
        {" \t/srv/a\t ", std::nullopt},
        {"srv/a", "srv/a: Has to be an absolute path, starting with /."},
        {"/", "/: The whole filesystem isn't allowed — name a folder inside it."},
        {"/srv/../etc", "/srv/../etc: No .. segments — write the path out in full."},
        {"/..", "/..: No .. segments — write the path out in full."},
        {"/srv/...", std::nullopt},
        {"/srv/a..", std::nullopt},
        {long500, std::nullopt},
        {accents, std::nullopt},
        {long500 + "b", long500 + "b: Too long: 500 characters is the limit."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readyWith({c.value}).firstProblem(), c.problem) << c.value.left(40).toStdString();
}

TEST(BrowseRootsEditorTest, DuplicatesAndTheLimitOnTheWholeList) {
    EXPECT_EQ(readyWith({"/srv/a", " /srv/a"}).firstProblem(), "The same folder is listed twice.");
    EXPECT_FALSE(readyWith({"/srv/a", "/srv/a/"}).firstProblem());
    EXPECT_FALSE(readyWith({"/srv/a", "  ", ""}).firstProblem());
    // A row's own complaint comes before a duplicate further on.
    EXPECT_EQ(readyWith({"/srv/a", "/srv/a", "rel"}).firstProblem(),
              "rel: Has to be an absolute path, starting with /.");

    BrowseRootsEditor full = readyWith({});
    for (int i = 0; i < BrowseRootsEditor::kMaxRoots; ++i)
        ASSERT_TRUE(full.add());
    EXPECT_FALSE(full.canAdd());
    EXPECT_FALSE(full.add());
    EXPECT_FALSE(full.firstProblem());  // blank rows count for adding, not for saving
    EXPECT_TRUE(full.toSave().empty());
    EXPECT_TRUE(full.canSave());  // saving nothing clears the extra folders

    std::vector<QString> many;
    for (int i = 0; i < 33; ++i)
        many.push_back(QStringLiteral("/srv/%1").arg(i));
    BrowseRootsEditor loaded;
    loaded.loaded(many);
    EXPECT_EQ(loaded.firstProblem(), "32 folders is the maximum.");
    EXPECT_FALSE(loaded.canSave());
    loaded.remove(loaded.rows().first().id);
    EXPECT_TRUE(loaded.canSave());
}

TEST(BrowseRootsEditorTest, SavesTrimmedPathsAndMarksTheRefusedOne) {
    BrowseRootsEditor e = readyWith({" /srv/a ", "", "/srv/b"});
    EXPECT_EQ(e.toSave(), (std::vector<QString>{"/srv/a", "/srv/b"}));
    e.setRejected(QStringLiteral("/srv/b"));
    EXPECT_EQ(e.noteFor(e.rows()[2]), "The machine refused this one.");
    EXPECT_FALSE(e.noteFor(e.rows()[0]));
    e.edit(e.rows()[2].id, "/srv/c");
    EXPECT_FALSE(e.noteFor(e.rows()[2]));
    e.edit(e.rows()[2].id, "/srv/b ");
    EXPECT_EQ(e.noteFor(e.rows()[2]), "The machine refused this one.");
}

TEST(BrowseRootsEditorTest, NothingCanBeEditedOrSavedUnlessTheLoadSucceeded) {
    BrowseRootsEditor e;
    EXPECT_EQ(e.load(), BrowseRootsEditor::Load::loading);
    EXPECT_FALSE(e.canSave());
    EXPECT_FALSE(e.add());

    // A failed load leaves no rows to edit: saving them would wipe folders never shown.
    e.loadFailed(QStringLiteral("Can't reach Varnu."));
    EXPECT_EQ(e.load(), BrowseRootsEditor::Load::failed);
    EXPECT_EQ(e.loadFailure(), "Can't reach Varnu.");
    EXPECT_FALSE(e.canEdit());
    EXPECT_FALSE(e.canSave());
    EXPECT_FALSE(e.add());

    e.reloading();
    e.loaded({QStringLiteral("/srv/a")});
    EXPECT_EQ(e.load(), BrowseRootsEditor::Load::ready);
    EXPECT_FALSE(e.loadFailure());
    EXPECT_TRUE(e.canSave());
    EXPECT_EQ(e.toSave(), std::vector<QString>{"/srv/a"});

    // The person who may not edit sees the list and can change nothing.
    BrowseRootsEditor viewer(false);
    viewer.loaded({QStringLiteral("/srv/a")});
    EXPECT_FALSE(viewer.canEdit());
    EXPECT_FALSE(viewer.canSave());
    viewer.remove(viewer.rows().first().id);
    EXPECT_EQ(viewer.rows().size(), 1);
}

}  // namespace
}  // namespace varnu
