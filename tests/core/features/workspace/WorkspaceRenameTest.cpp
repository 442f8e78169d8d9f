/*
 * Drives a WorkspaceRename through its start, setDraft, commit and cancel calls against a fake
 * server whose answers wait on a manual clock. A commit that passes the checks reaches sendAfter,
 * which notes the request at once and then sleeps; the test moves the clock by 100 ms to let it
 * answer, and a success leads on to countReload. Both callbacks hold a raw pointer to the
 * fixture's fake, so the fixture has to outlive a request that is still asleep.
 */
#include "features/workspace/WorkspaceRename.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/ManualClock.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

// A control plane that answers a rename 100 ms later on the manual clock.
struct FakeRenames {
    test::ManualClock* clock;
    QStringList sent;
    std::optional<APIError> failure;
    int reloads = 0;
};

// The id and name are taken by value because the coroutine outlives the call that starts it. The
// failure is copied before the sleep, so a test must set it before commit; changing it while the
// request runs has no effect.
QCoro::Task<> sendAfter(FakeRenames* fake, QString id, QString name) {
    fake->sent << id + QLatin1Char('=') + name;
    const std::optional<APIError> failure = fake->failure;
    QCoro::Task<> wait = fake->clock->sleep(100ms);
    co_await std::move(wait);
    if (failure)
        throw *failure;
}

QCoro::Task<> countReload(FakeRenames* fake) {
    ++fake->reloads;
    co_return;
}

class WorkspaceRenameTest : public ::testing::Test {
protected:
    WorkspaceRenameTest() {
        workspace.id = "w1";
        workspace.name = "feature-x@api";  // shown as "api"
        workspace.branch = "feature-x";
    }
    std::unique_ptr<WorkspaceRename> make() {
        FakeRenames* f = &fake;
        return std::make_unique<WorkspaceRename>(
            [f](QString id, QString name) { return sendAfter(f, std::move(id), std::move(name)); },
            [f] { return countReload(f); });
    }
    // Moves well past the 100 ms answer, so a request still asleep finishes while the clock and
    // the fake exist; the members are destroyed only after this body.
    ~WorkspaceRenameTest() override { clock.advance(1s); }

    test::ManualClock clock;
    FakeRenames fake{&clock, {}, std::nullopt, 0};
    Workspace workspace;
    // Declared last: make() needs the fake, and the fake needs the clock, so both must be built
    // before it.
    std::unique_ptr<WorkspaceRename> rename = make();
};

TEST_F(WorkspaceRenameTest, CommitSendsOnlyANewNonBlankName) {
    ASSERT_EQ(workspace.displayName(), "api");
    struct Case {
        const char* name;
        QString draft;
        bool sends;
        bool stillRenaming;
        std::optional<QString> error;
    };
    const Case cases[] = {
        // Leaving the field right after opening it must not write the shown name over the
        // stored one.
        {"the shown name", "api", false, false, std::nullopt},
        {"the shown name with spaces", "  api \n", false, false, std::nullopt},
        {"the stored name", "feature-x@api", false, false, std::nullopt},
        {"blank", " \n\t ", false, true, WorkspaceRename::kEmptyName},
        {"empty", "", false, true, WorkspaceRename::kEmptyName},
        {"a new name, trimmed", "  billing  ", true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        fake.sent.clear();
        // A new object for each case, so no draft, error or open field carries over from the one
        // before.
        rename = make();
        rename->start(workspace);
        EXPECT_EQ(rename->draft(), "api") << c.name;
        rename->setDraft(c.draft);
        rename->commit(workspace);
        clock.advance(100ms);
        EXPECT_EQ(!fake.sent.isEmpty(), c.sends) << c.name;
        EXPECT_EQ(rename->renaming(), c.stillRenaming) << c.name;
        EXPECT_EQ(rename->error(), c.error) << c.name;
    }
    // The list is cleared for each case, so it holds the last one's request. The reload count is
    // not cleared, so 1 covers all six cases: those that sent nothing reloaded nothing.
    EXPECT_EQ(fake.sent, QStringList{"w1=billing"});
    EXPECT_EQ(fake.reloads, 1);
}

TEST_F(WorkspaceRenameTest, SavingIgnoresMoreCommitsAndAFailureKeepsTheFieldOpen) {
    QSignalSpy focus(rename.get(), &WorkspaceRename::focusRequested);
    fake.failure = APIError(409, QStringLiteral("conflict"));
    rename->start(workspace);
    rename->setDraft("billing");
    rename->commit(workspace);
    EXPECT_TRUE(rename->busy());
    rename->commit(workspace);  // the field losing focus while the request runs
    clock.advance(100ms);
    EXPECT_EQ(fake.sent.size(), 1);
    EXPECT_FALSE(rename->busy());
    EXPECT_TRUE(rename->renaming());
    EXPECT_EQ(rename->draft(), "billing");
    ASSERT_TRUE(rename->error());
    EXPECT_TRUE(rename->error()->startsWith("Rename failed — ")) << rename->error()->toStdString();
    // The spy was attached before start, so this counts the signals of the whole sequence, both
    // commits and the failure included.
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(fake.reloads, 0);

    // Escape closes the field and forgets the failure.
    rename->cancel();
    EXPECT_FALSE(rename->renaming());
    EXPECT_EQ(rename->error(), std::nullopt);
}

TEST_F(WorkspaceRenameTest, TheFieldKeepsEightyCharactersAsAPersonCountsThem) {
    rename->start(workspace);
    rename->setDraft(QString(100, QLatin1Char('a')));
    EXPECT_EQ(rename->draft().size(), 80);
    // A flag is two code points and four UTF-16 units, one character to the person.
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAE\xF0\x9F\x87\xB9");
    QString flags;
    for (int i = 0; i < 100; ++i)
        flags += flag;
    rename->setDraft(flags);
    // 80 flags of 4 units make 320 units out of 400. A limit counted in UTF-16 units would keep 20
    // flags, and one counted in code points 40.
    EXPECT_EQ(rename->draft(), flags.left(80 * flag.size()));
}

TEST_F(WorkspaceRenameTest, AnOwnerGoneMidSaveIsNeverTouched) {
    rename->start(workspace);
    rename->setDraft("billing");
    rename->commit(workspace);
    // Only the WorkspaceRename goes; the fake and the clock stay, so the sleeping request can
    // still resume and call the reload without its owner.
    rename.reset();  // the page closed while the request runs
    clock.advance(100ms);
    EXPECT_EQ(fake.sent, QStringList{"w1=billing"});
    EXPECT_EQ(fake.reloads, 1) << "the saved name still reaches the lists";
}

}  // namespace
}  // namespace varnu
