/*
 * Tests the news and broadcast model: fetching posts, counting unread ones, and remembering what
 * each user has read or dismissed. Posts come from a fake service under a hand-moved clock,
 * broadcasts come from the signed-in session, and the marks live in a settings file under the
 * user's id. Because the marks are looked up for the current user, a change of session shows at
 * the next query. Building a second model on the same settings plays the part of a restart.
 */
#include "features/support/NewsModel.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "platform/UserDefaults.h"
#include "support/FakeSupportCalls.h"
#include "support/RunTask.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""h;
using std::chrono_literals::operator""s;

NewsItem post(const QString& id, bool pinned = false) {
    return {
        id,          QStringLiteral("Title ") + id, QStringLiteral("Body"), std::nullopt, pinned,
        std::nullopt};
}

// Builds a fetched answer from bare ids; a post that vanished from the service is modelled by
// leaving its id out of the next answer.
NewsResponse posts(std::initializer_list<const char*> ids) {
    NewsResponse r;
    for (const char* id : ids)
        r.news.push_back(post(QString::fromLatin1(id)));
    return r;
}

// Keeps the settings in a temporary directory, so the tests leave the real user's settings alone.
// dir is declared before settings because the file path comes from it, and it outlives settings on
// destruction.
class NewsModelTest : public ::testing::Test {
protected:
    NewsModelTest()
        : settings(dir.filePath("d.ini"), QSettings::IniFormat),
          calls(std::make_shared<test::FakeSupportCalls>(clock)) {
        session.signIn("u_a");
    }

    std::unique_ptr<NewsModel> make() {
        return std::make_unique<NewsModel>(session.session(), calls, settings, clock);
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. A failed assertion
    // ends this helper, not the test that called it.
    void loadNow(NewsModel& model, bool force = false) {
        auto done = test::startTask(model.load(force));
        clock.advance(1s);
        ASSERT_TRUE(done->done);
    }
    // Reads the settings directly and not the model, so it shows what was really written. Sorting
    // keeps the comparisons free of the stored order.
    QStringList stored(const UserDefaultFamily<QStringList>& family, const QString& user) {
        QStringList list = family.read(settings, user);
        list.sort();
        return list;
    }

    test::ManualClock clock;
    QTemporaryDir dir;
    QSettings settings;
    test::FakeSession session;
    std::shared_ptr<test::FakeSupportCalls> calls;
};

TEST_F(NewsModelTest, ReadMarksCountAndAreCutToTheFetchedPosts) {
    auto model = make();
    EXPECT_EQ(model->unreadNewsCount(), 0);
    model->markAllRead();  // nothing loaded: adds nothing, still writes
    EXPECT_TRUE(UserDefaults::newsRead.stored(settings, "u_a").has_value());

    calls->newsFallback.answer = posts({"n1", "n2", "n3"});
    loadNow(*model);
    ASSERT_TRUE(model->news().isLoaded());
    // The answer arrives 100 ms into the second that loadNow lets pass, which puts it 900 ms
    // before now.
    EXPECT_EQ(model->loadedAt(), clock.now().addMSecs(-900));  // when the answer came
    EXPECT_EQ(model->unreadNewsCount(), 3);
    model->markRead("n2");
    EXPECT_EQ(model->unreadNewsCount(), 2);
    EXPECT_EQ(stored(UserDefaults::newsRead, "u_a"), QStringList{"n2"});

    // An unforced load of loaded posts asks nothing; a forced one drops a vanished post's mark.
    loadNow(*model);
    EXPECT_EQ(calls->requests, 1);
    calls->newsFallback.answer = posts({"n1", "n3"});
    loadNow(*model, true);
    // The n2 mark goes because the new answer holds n1 and n3. The settings entry is cut down
    // along with the marks in memory.
    EXPECT_TRUE(model->readIds().isEmpty());
    EXPECT_TRUE(stored(UserDefaults::newsRead, "u_a").isEmpty());

    // When nothing is dropped, the entry is not written again.
    model->markRead("n1");
    // Plants an id behind the model's back that matches no post. If the load wrote its marks
    // again, "elsewhere" would be gone; its survival shows that no write took place.
    UserDefaults::newsRead.write(settings, "u_a", {"n1", "elsewhere"});
    loadNow(*model, true);
    EXPECT_EQ(stored(UserDefaults::newsRead, "u_a"), (QStringList{"elsewhere", "n1"}));
}

TEST_F(NewsModelTest, OneFetchAtATimeAndFailuresHideThePosts) {
    auto model = make();
    calls->newsFallback.answer = posts({"n1"});
    loadNow(*model);
    calls->newsReplies.push_back({1s, std::nullopt, APIError(0, "transport")});
    auto first = test::startTask(model->load(true));
    // Even a forced load returns at once while another is running, which is why the request count
    // below is two and not three.
    auto second = test::startTask(model->load(true));
    EXPECT_TRUE(second->done);
    EXPECT_TRUE(model->news().isLoading());
    // The one unread post drops out of the count as soon as the reload starts, and a failure does
    // not bring it back.
    EXPECT_EQ(model->unreadNewsCount(), 0);
    clock.advance(2s);
    ASSERT_TRUE(model->news().isFailed());
    EXPECT_EQ(model->news().failure(), "Can't reach Varnu. Check your connection, then try again.");
    EXPECT_EQ(calls->requests, 2);
    EXPECT_EQ(model->unreadNewsCount(), 0);

    // A fetch that never answers ends at the 20 s deadline.
    calls->newsReplies.push_back({1h, posts({"n1"}), std::nullopt});
    // An unforced load is enough here, because after a failure there are no loaded posts to keep.
    auto late = test::startTask(model->load(false));
    clock.advance(20s);
    ASSERT_TRUE(late->done);
    EXPECT_EQ(model->news().failure(),
              "Varnu didn't answer in time. Check your connection, then try again.");
}

// A broadcast whose end equals now is already over, and one without an end stays. So b_now is
// missing from the start, while b_open and b_later count as active.
TEST_F(NewsModelTest, BroadcastsEndStrictlyBeforeNowAndDismissalsStay) {
    Broadcast open{"b_open", "announcement", "info", "Open", std::nullopt};
    Broadcast endsNow{"b_now", "announcement", "warning", "Now", clock.now()};
    Broadcast later{"b_later", "announcement", "critical", "Later", clock.now().addSecs(60)};
    session.me->broadcasts = {open, endsNow, later};
    auto model = make();
    ASSERT_EQ(model->activeBroadcasts().size(), 2u);
    EXPECT_EQ(model->activeBroadcasts()[0].id, "b_open");
    model->dismiss("b_open");
    // Dismissing takes a broadcast off the pending list but leaves the active list as it was.
    EXPECT_EQ(model->activeBroadcasts().size(), 2u);
    ASSERT_EQ(model->pendingBroadcasts().size(), 1u);
    EXPECT_EQ(model->pendingBroadcasts()[0].id, "b_later");
    // A restart reads the dismissal back.
    auto again = make();
    EXPECT_EQ(again->pendingBroadcasts().size(), 1u);
    // One second past the end of b_later. The list follows the clock by itself, with no reload in
    // between.
    clock.advance(61s);
    EXPECT_TRUE(again->pendingBroadcasts().empty());
}

// Case is ignored, and words outside the known ones, the empty one included, fall back to quiet.
TEST_F(NewsModelTest, SeverityTones) {
    const std::pair<const char*, Tone> cases[] = {
        {"critical", Tone::failed}, {"Critical", Tone::failed}, {"ERROR", Tone::failed},
        {"danger", Tone::failed},   {"warning", Tone::waiting}, {"WARN", Tone::waiting},
        {"notice", Tone::quiet},    {"", Tone::quiet},          {"done", Tone::quiet},
    };
    for (const auto& [severity, tone] : cases)
        EXPECT_EQ(NewsModel::tone(severity), tone) << severity;
}

// The marks belong to whoever is signed in at the moment they are read: another user's are
// never shown, nor written under the new user's key.
TEST_F(NewsModelTest, MarksNeverCarryToAnotherAccount) {
    Broadcast b{"b1", "announcement", "info", "Hello", std::nullopt};
    session.me->broadcasts = {b};
    auto model = make();
    calls->newsFallback.answer = posts({"n1", "n2"});
    loadNow(*model);
    model->markRead("n1");
    model->dismiss("b1");
    EXPECT_EQ(model->unreadNewsCount(), 1);

    // Another person signs in; nothing has called the model since.
    session.signIn("u_b");
    // Gives the new user the same broadcast, so that it shows as pending unless u_a's dismissal
    // leaks through.
    session.me->broadcasts = {b};
    EXPECT_FALSE(model->isRead("n1"));
    // The posts stay loaded across the change of user; it is the marks that change, so both count
    // as unread again.
    EXPECT_EQ(model->unreadNewsCount(), 2);
    EXPECT_EQ(model->pendingBroadcasts().size(), 1u);
    model->markRead("n2");
    EXPECT_EQ(stored(UserDefaults::newsRead, "u_b"), QStringList{"n2"});
    EXPECT_EQ(stored(UserDefaults::newsRead, "u_a"), QStringList{"n1"});
    EXPECT_TRUE(stored(UserDefaults::newsDismissed, "u_b").isEmpty());

    // Signed out, marks go to "anonymous"; the first user gets theirs back afterwards.
    session.me.reset();
    session.phase = AppPhase::signedOut();
    EXPECT_EQ(model->unreadNewsCount(), 2);
    model->markRead("n2");
    EXPECT_EQ(stored(UserDefaults::newsRead, "anonymous"), QStringList{"n2"});
    session.signIn("u_a");
    // n2 was marked by u_b and while signed out, but not by u_a, so here n1 alone is read.
    EXPECT_TRUE(model->isRead("n1"));
    EXPECT_FALSE(model->isRead("n2"));
}

TEST_F(NewsModelTest, ReloadIdentityRunsUnderItsDeadlineAndThenSyncs) {
    auto model = make();
    model->markRead("n1");
    // The hook makes the reload come back as a different user. The mark set for u_a must then no
    // longer show.
    session.reloadHook = [this] { session.signIn("u_b"); };
    auto reload = test::startTask(model->reloadIdentity());
    EXPECT_TRUE(reload->done);
    EXPECT_EQ(session.reloads, 1);
    EXPECT_FALSE(model->isRead("n1"));
}

}  // namespace
}  // namespace varnu
