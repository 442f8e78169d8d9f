/*
 * Drives the folder picker against a fake host and a hand-moved clock. A test builds a picker with
 * make(), puts a listing into the fake and loads it with show(), then acts on the model and reads
 * back its state and the requests the fake recorded. Creating and duplicating both work from the
 * listing shown at that moment and end by listing the new folder. An asynchronous call may need
 * the clock moved before it finishes, so its outcome is read after run() or settle().
 */
#include "features/new_workspace/FolderPickerModel.h"

#include <gtest/gtest.h>

#include "support/FakeNewWorkspaceCalls.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"

namespace varnu {
namespace {

using Crumb = FolderPickerModel::Crumb;

FSEntry entry(QString name, bool dir, std::optional<bool> writable = std::nullopt) {
    FSEntry e;
    e.name = std::move(name);
    e.isDir = dir;
    e.writable = writable;
    return e;
}

FSBrowseResponse listing(QString path, std::optional<QString> parent = std::nullopt,
                         std::vector<FSEntry> entries = {}) {
    FSBrowseResponse r;
    r.path = std::move(path);
    r.parent = std::move(parent);
    // Must be read before entries is moved from on the next line.
    r.isEmpty = entries.empty();
    r.entries = std::move(entries);
    return r;
}

class FolderPickerModelTest : public ::testing::Test {
protected:
    FolderPickerModelTest() : calls(std::make_shared<test::FakeNewWorkspaceCalls>(clock)) {}

    // The last two values are the folder start() lists first and whether the new folder form
    // should open with that listing; the third is the roots known before a listing has come.
    void make(FolderPickerModel::Input input = {"h1", "devbox", {}, std::nullopt, false}) {
        picker = std::make_unique<FolderPickerModel>(calls, std::move(input));
    }
    void settle() { clock.advance(std::chrono::seconds(60)); }
    void run(QCoro::Task<> task) {
        auto done = test::startTask(std::move(task));
        settle();
        // ASSERT in a helper leaves only the helper: the test itself goes on after a task that did
        // not finish.
        ASSERT_TRUE(done->done);
    }
    // Shows a listing as if it had been answered.
    void show(FSBrowseResponse at) {
        calls->folders.insert(at.path, at);
        run(picker->load(at.path));
    }

    // Declared before calls, which is built from it: members are initialised in this order.
    test::ManualClock clock;
    std::shared_ptr<test::FakeNewWorkspaceCalls> calls;
    std::unique_ptr<FolderPickerModel> picker;
};

TEST_F(FolderPickerModelTest, Crumbs) {
    struct Case {
        const char* name;
        QString path;
        std::optional<QString> home;
        std::vector<QString> roots;
        std::vector<Crumb> crumbs;
    };
    // A home or root that holds the path becomes the first crumb, the longest where several roots
    // do, and each further part adds one: /srv/data/x starts at /srv/data, not /srv. Home is
    // labelled ~, a root by its full path. The match is on whole parts, so /home/u does not hold
    // /home/user2. When no base fits, the crumbs start at the first part, /home here.
    const std::vector<Case> cases = {
        {"under home",
         "/home/u/src/app",
         "/home/u",
         {},
         {{"~", "/home/u"}, {"src", "/home/u/src"}, {"app", "/home/u/src/app"}}},
        {"longest root wins",
         "/srv/data/x",
         std::nullopt,
         {"/srv", "/srv/data"},
         {{"/srv/data", "/srv/data"}, {"x", "/srv/data/x"}}},
        {"\"/\" is never a base",
         "/opt/tools",
         std::nullopt,
         {"/"},
         {{"opt", "/opt"}, {"tools", "/opt/tools"}}},
        {"a root is not a prefix of a longer name",
         "/home/user2",
         "/home/u",
         {},
         {{"home", "/home"}, {"user2", "/home/user2"}}},
        {"the top alone", "/", "/home/u", {}, {{"/", "/"}}},
        {"a trailing slash changes nothing",
         "/home/u/src/",
         "/home/u",
         {},
         {{"~", "/home/u"}, {"src", "/home/u/src"}}},
    };
    for (const Case& c : cases) {
        make();
        FSBrowseResponse at = listing(c.path);
        at.homeDir = c.home;
        at.roots = c.roots;
        show(at);
        EXPECT_EQ(picker->crumbs(), c.crumbs) << c.name;
    }
}

TEST_F(FolderPickerModelTest, RootsEntriesJoinAndMarks) {
    make({"h1", "devbox", {"/srv", "/home/u"}, std::nullopt, false});
    EXPECT_EQ(picker->allRoots(), std::vector<QString>({"/srv", "/home/u"}));
    EXPECT_EQ(picker->join("x"), "x");
    FSBrowseResponse at = listing("/", std::nullopt,
                                  {entry("b", true), entry("A", false), entry("a", true),
                                   entry("Banana", true), entry("apple", true)});
    at.homeDir = "/home/u";
    at.roots = {"/data", "/srv"};
    at.isGitRepo = true;
    at.isEmpty = true;
    show(at);
    // Home leads, then the listing's own roots in their order; /srv and /home/u, known from the
    // input too, appear once.
    EXPECT_EQ(picker->allRoots(), std::vector<QString>({"/home/u", "/data", "/srv"}));
    QStringList names;
    for (const FSEntry& e : picker->sortedEntries())
        names << e.name;
    // Folders come before files, and case is ignored within the folders: the file A is last
    // although by name it would sort next to a.
    EXPECT_EQ(names, QStringList({"a", "apple", "b", "Banana", "A"}));
    // The separator is added only where the path does not end in one, so / gives /x and not //x.
    EXPECT_EQ(picker->join("x"), "/x");
    EXPECT_EQ(FolderPickerModel::marks(at), QStringList({"git", "empty"}));
    show(listing("/a/"));
    EXPECT_EQ(picker->join("x"), "/a/x");
}

TEST_F(FolderPickerModelTest, EmptyNotes) {
    make();
    EXPECT_FALSE(picker->emptyNote());
    show(listing("/e"));
    EXPECT_EQ(picker->emptyNote(), "This folder is empty.");
    show(listing("/f", "/", {entry("readme", false)}));
    EXPECT_EQ(picker->emptyNote(), "No sub-folders (only files).");
    auto loading = test::startTask(picker->load("/e"));
    EXPECT_FALSE(picker->emptyNote());  // while busy
    settle();
}

TEST_F(FolderPickerModelTest, TheFirstListingOpensTheNewFolderFormWhenAsked) {
    make({"h1", "devbox", {}, QStringLiteral("/start"), true});
    calls->fail("browse h1 /start", APIError(504, "timeout"));
    run(picker->start());
    ASSERT_TRUE(picker->failure());
    EXPECT_TRUE(picker->failure()->canRetry);
    EXPECT_FALSE(picker->creatingFolder());
    // The failed first try has not used up the wish for the form: it opens with the first listing
    // that arrives.
    show(listing("/start", "/"));
    EXPECT_TRUE(picker->creatingFolder());
    show(listing("/", std::nullopt));
    EXPECT_FALSE(picker->creatingFolder());
}

TEST_F(FolderPickerModelTest, CreateSendsTheTrimmedNameThenListsTheNewFolder) {
    make();
    show(listing("/home/u", "/home"));
    picker->toggleNewFolder();
    picker->setNewFolderName("  proj ");
    run(picker->createFolder());
    EXPECT_TRUE(calls->sent.contains("mkdir h1 /home/u proj"));
    EXPECT_EQ(picker->current()->path, "/home/u/proj");
    EXPECT_EQ(picker->newFolderName(), "");
    EXPECT_FALSE(picker->creatingFolder());
    EXPECT_EQ(picker->pickable(), PickedFolder({"/home/u/proj", false, true, std::nullopt}));
}

// A name is one folder inside the listed one: "/" would make a path, and "." and ".." name
// folders that exist already. Such names never reach the host.
TEST_F(FolderPickerModelTest, NamesThatAreNotOneNewFolderAreRefusedHere) {
    for (const char* name : {"a/b", "/abs", " .", "..", "../x"}) {
        make();
        show(listing("/home/u", "/home"));
        calls->sent.clear();
        picker->setNewFolderName(name);
        run(picker->createFolder());
        EXPECT_TRUE(calls->sent.isEmpty()) << name;
        ASSERT_TRUE(picker->failure()) << name;
        // The name stays as typed, with its blanks: " ." is refused in its trimmed form but not
        // rewritten.
        EXPECT_EQ(picker->newFolderName(), QString::fromUtf8(name)) << name;
        picker->setDuplicateName(name);
        run(picker->duplicateFolder());
        EXPECT_TRUE(calls->sent.isEmpty()) << name;
        ASSERT_TRUE(picker->failure()) << name;
    }
    make();
    show(listing("/home/u", "/home"));
    picker->setNewFolderName("a.b ..c");  // dots inside a name are fine
    run(picker->createFolder());
    EXPECT_TRUE(calls->sent.contains("mkdir h1 /home/u a.b ..c"));
}

TEST_F(FolderPickerModelTest, DuplicateSuggestsANameAndCopiesNextToItself) {
    make();
    show(listing("/srv/work/proj", "/srv/work"));
    picker->toggleDuplicate();
    EXPECT_EQ(picker->duplicateName(), "proj-copy");
    picker->setDuplicateName("mine");
    // Closing and reopening must not put the suggestion back over a typed name.
    picker->toggleDuplicate();
    picker->toggleDuplicate();
    EXPECT_EQ(picker->duplicateName(), "mine");
    // Opening this form closes the other, yet the duplicate name outlives its form: the call below
    // still sends mine.
    picker->toggleNewFolder();
    EXPECT_FALSE(picker->duplicating());
    run(picker->duplicateFolder());
    EXPECT_TRUE(calls->sent.contains("duplicate h1 /srv/work/proj mine"));
    EXPECT_EQ(picker->current()->path, "/srv/work/mine");

    // At the top there is nothing to copy next to.
    show(listing("/", std::nullopt));
    calls->sent.clear();
    picker->setDuplicateName("x");
    run(picker->duplicateFolder());
    EXPECT_TRUE(calls->sent.isEmpty());
}

TEST_F(FolderPickerModelTest, AFailureKeepsTheListingFormsAndNames) {
    make();
    show(listing("/home/u", "/home", {entry("a", true)}));
    picker->toggleNewFolder();
    picker->setNewFolderName("x");
    calls->fail("mkdir h1 /home/u x", APIError(403, "path_not_allowed"));
    run(picker->createFolder());
    ASSERT_TRUE(picker->failure());
    EXPECT_EQ(picker->failure()->tone, Tone::waiting);
    EXPECT_TRUE(picker->failure()->text.contains("browse on devbox"));
    EXPECT_EQ(picker->current()->path, "/home/u");
    EXPECT_TRUE(picker->creatingFolder());
    EXPECT_EQ(picker->newFolderName(), "x");
    EXPECT_FALSE(picker->busy());
    // A 2xx answer that does not read is the picker's own failure.
    calls->failNext["mkdir h1 /home/u x"]
        << std::make_exception_ptr(DecodeError("path", "expected a string"));
    // The name x was kept after the first failure, so this second try sends the same request and
    // meets the failure queued above.
    run(picker->createFolder());
    EXPECT_TRUE(picker->failure()->text.startsWith("Couldn't create that folder: "));
}

TEST_F(FolderPickerModelTest, OnlyTheNewestListingIsShown) {
    make();
    calls->folders.insert("/slow", listing("/slow"));
    calls->folders.insert("/fast", listing("/fast"));
    auto slow = test::startTask(picker->load("/slow"));
    clock.advance(std::chrono::milliseconds(500));
    // Asked for half a second after /slow; whatever comes of the older load, this one decides the
    // listing shown, and busy must have ended.
    auto fast = test::startTask(picker->load("/fast"));
    settle();
    EXPECT_EQ(picker->current()->path, "/fast");
    EXPECT_FALSE(picker->busy());
}

}  // namespace
}  // namespace varnu
