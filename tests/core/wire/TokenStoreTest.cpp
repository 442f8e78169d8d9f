/*
 * Checks how a signed-in session is kept in a secret store, from its JSON form up to a client that
 * loads it on demand. TokenStore saves, loads and clears the session, while VarnuKeychain reads
 * single items and prunes those left under older service names. The stores here live in memory and
 * can refuse operations, so the tests judge by the items left, the calls recorded and the
 * diagnostic lines captured. The last test hands the client's read to another thread and pumps the
 * event loop until the waiting coroutine finishes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "support/RecordingSecretStore.h"
#include "wire/APIClient.h"
#include "wire/TokenStore.h"

namespace varnu {
namespace {

// A memory store whose writes and deletions can be refused one kind at a time.
class PickyStore final : public SecretStore {
public:
    // Reads are not refused, so a test can still see what a failed write or deletion left behind.
    SecretRead read(const QString& s, const QString& a) override { return memory.read(s, a); }
    SecretWrite add(const QString& s, const QString& a, const QByteArray& d) override {
        // A refusal returns before memory is touched, so the item stored earlier stays as it was.
        return refuseWrites ? refusal() : memory.add(s, a, d);
    }
    SecretWrite update(const QString& s, const QString& a, const QByteArray& d) override {
        return refuseWrites ? refusal() : memory.update(s, a, d);
    }
    SecretWrite remove(const QString& s, const QString& a) override {
        return refuseRemoval ? refusal() : memory.remove(s, a);
    }
    static SecretWrite refusal() { return {false, kUnavailable, QStringLiteral("locked")}; }

    MemorySecretStore memory;
    // The two flags are separate so that a deletion can fail while an overwrite still succeeds,
    // which is the fallback that clear relies on.
    bool refuseWrites = false;
    bool refuseRemoval = false;
};

// Collects diagnostic lines for as long as it lives. Lines are trimmed, so tests can compare them
// exactly without a line ending.
class KeyringLog {
public:
    KeyringLog() {
        Diagnostics::setSink(
            [this](const QByteArray& line) { lines << QString::fromUtf8(line).trimmed(); });
    }
    // The sink's lambda holds this object's address, so it has to be taken out before the object
    // goes away.
    ~KeyringLog() { Diagnostics::setSink({}); }
    QStringList lines;
};

// 978307200000 ms is the start of 2001 in UTC, so the access token expires 1.5 seconds into that
// year. The half second shows whether fractions survive.
StoredSession sample() {
    return {"access-tok",  QDateTime::fromMSecsSinceEpoch(978307200000 + 1500, Qt::UTC),
            "refresh-tok", QDateTime::fromMSecsSinceEpoch(1900000000000, Qt::UTC),
            "u1",          "a@b.c"};
}

TEST(StoredSession, KeyringFormUsesSecondsSince2001) {
    const QJsonObject o = QJsonDocument::fromJson(sample().toKeyringJson()).object();
    EXPECT_EQ(o.keys().size(), 6);
    // 978307201500 ms less the 978307200000 ms of the 2001 epoch leaves 1500 ms, stored as the
    // number 1.5.
    EXPECT_DOUBLE_EQ(o.value("accessExpiresAt").toDouble(), 1.5);
    EXPECT_EQ(StoredSession::fromKeyringJson(sample().toKeyringJson()), sample());

    // Each variant spoils one member of a good session: a date given as text, a missing key, a
    // number where a string belongs. One bad member is enough to reject the whole session.
    QJsonObject iso = o;
    iso.insert("accessExpiresAt", "2025-03-01T12:00:00Z");
    QJsonObject missing = o;
    missing.remove("email");
    QJsonObject wrong = o;
    wrong.insert("userId", 5);
    for (const QJsonObject& bad : {iso, missing, wrong})
        EXPECT_FALSE(StoredSession::fromKeyringJson(QJsonDocument(bad).toJson()));
    // Input that is empty, cut short or not an object gives no session rather than an exception.
    for (const char* bad : {"", "[]", "{", "null", "{\"accessExpiresAt\":1e308}"})
        EXPECT_FALSE(StoredSession::fromKeyringJson(bad)) << bad;
}

TEST(TokenStore, SavesLoadsAndClears) {
    PickyStore store;
    TokenStore tokens(store);
    KeyringLog log;
    EXPECT_FALSE(tokens.load());
    tokens.save(sample());
    EXPECT_EQ(tokens.load(), sample());
    StoredSession changed = sample();
    changed.accessToken = "other";
    tokens.save(changed);  // updates the one item in place
    EXPECT_EQ(store.memory.items.size(), 1u);
    EXPECT_EQ(tokens.load(), changed);
    tokens.clear();
    tokens.clear();  // nothing to clear: still quiet
    EXPECT_FALSE(tokens.load());
    // Covers the whole run, including the loads that found nothing: absence is an ordinary answer
    // and is not logged.
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(VarnuKeychain::service(), "app.varnu.desktop.v2");
}

TEST(TokenStore, FailuresAreLoggedNeverThrown) {
    PickyStore store;
    TokenStore tokens(store);
    KeyringLog log;
    store.refuseWrites = true;
    tokens.save(sample());
    // save returns normally although the write was refused, so the log line is the only sign of
    // it. That line must not carry either token.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("[varnu/portachiavi] "));
    EXPECT_FALSE(log.lines[0].contains("access-tok"));
    EXPECT_FALSE(log.lines[0].contains("refresh-tok"));

    // A refused deletion degrades to overwriting with nothing, which no longer loads.
    store.refuseWrites = false;
    // Puts a session in place first, so that the refused deletion below has something to leave
    // behind.
    tokens.save(sample());
    store.refuseRemoval = true;
    log.lines.clear();
    tokens.clear();
    EXPECT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains("la sovrascrivo"));
    // The item still exists because its removal was refused, but its overwritten content does not
    // parse as a session.
    EXPECT_FALSE(tokens.load());

    // Now the deletion and the overwrite are both refused, which gives two lines: one for the
    // fallback and one saying that the session stays in the keyring.
    store.refuseWrites = true;
    log.lines.clear();
    tokens.clear();
    EXPECT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[1].contains("La sessione resta nel portachiavi."));
}

TEST(VarnuKeychain, ReadTellsRefusalFromAbsence) {
    MemorySecretStore store;
    VarnuKeychain keychain(store);
    KeyringLog log;
    EXPECT_EQ(keychain.leggi("session").kind, VarnuKeychain::Lettura::Kind::assente);
    EXPECT_TRUE(log.lines.isEmpty());
    // An item holding no bytes still counts as found. The result kind follows from what the store
    // answered, not from the length of the data.
    store.items[{VarnuKeychain::service(), "session"}] = QByteArray();
    EXPECT_EQ(keychain.leggi("session").kind, VarnuKeychain::Lettura::Kind::dati);
    store.refuseAll = std::make_pair(-128, QString("denied"));
    const auto refused = keychain.leggi("session");
    // A refusal has its own kind and keeps the store's status, so callers can tell it from an item
    // that does not exist.
    EXPECT_EQ(refused.kind, VarnuKeychain::Lettura::Kind::negato);
    EXPECT_EQ(refused.status, -128);
    EXPECT_EQ(log.lines, QStringList{"[varnu/portachiavi] session: accesso NEGATO, -128 (denied)"});
    // An empty message from the store is replaced with a fixed text, so the line does not end in
    // empty brackets.
    EXPECT_EQ(VarnuKeychain::descrizione(-1, ""), "-1 (errore sconosciuto)");
}

TEST(VarnuKeychain, ServiceNamesAndCleanUp) {
    // The name is the base, then the version, then the suffix, joined by dots. An empty suffix
    // counts as none, so it leaves no trailing dot.
    EXPECT_EQ(VarnuKeychain::nomeCassetto(QString("v2"), std::nullopt), "app.varnu.desktop.v2");
    EXPECT_EQ(VarnuKeychain::nomeCassetto(QString("v2"), QString("")), "app.varnu.desktop.v2");
    EXPECT_EQ(VarnuKeychain::nomeCassetto(QString("v2"), QString("dev")),
              "app.varnu.desktop.v2.dev");
    EXPECT_EQ(VarnuKeychain::nomeCassetto(std::nullopt, QString("dev")), "app.varnu.desktop.dev");

    MemorySecretStore store;
    VarnuKeychain keychain(store);
    KeyringLog log;
    keychain.potaICassetti({"old"}, "current");  // nothing there: nothing written
    EXPECT_TRUE(log.lines.isEmpty());

    // Two accounts sit under the old service and one under the current. Only the old ones go, with
    // one log line for each item removed.
    store.items[{"old", "session"}] = "s";
    store.items[{"old", "e2e-host-trust"}] = "t";
    store.items[{"current", "session"}] = "keep";
    keychain.potaICassetti({"old"}, "current");
    EXPECT_EQ(store.items.size(), 1u);
    EXPECT_EQ(log.lines, (QStringList{"[varnu/portachiavi] old/session: rimossa (cassetto vecchio)",
                                      "[varnu/portachiavi] old/e2e-host-trust: rimossa "
                                      "(cassetto vecchio)"}));

    // An older name that equals the current one is never cleaned.
    keychain.potaICassetti({"current"}, "current");
    EXPECT_EQ(store.items.at({"current", "session"}), "keep");
}

// Profiles live side by side in one keyring: the older name of one profile can spell another
// profile's current service, and the clean-up must leave that profile's items alone.
TEST(VarnuKeychain, CleanUpNeverPrunesAnotherProfilesCurrentService) {
    struct Case {
        QString suffix;        // VARNU_KEYCHAIN_SUFFIX of the profile that starts
        QString otherProfile;  // the profile whose current service its older name spells
    };
    // With suffix "v2" the older name is app.varnu.desktop.v2, which is also the current service
    // of the profile without a suffix. With "v2.dev" it is the current service of profile dev.
    const Case cases[] = {{"v2", ""}, {"v2.dev", "dev"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix.toStdString());
        const QString current = VarnuKeychain::nomeCassetto(QString("v2"), c.suffix);
        const QString other = VarnuKeychain::nomeCassetto(QString("v2"), c.otherProfile);
        const QStringList older = VarnuKeychain::cassettiStorici(c.suffix);
        // Without this overlap the test would pass without proving anything.
        ASSERT_TRUE(older.contains(other));

        MemorySecretStore store;
        for (const char* account :
             {VarnuKeychain::kSessionAccount, VarnuKeychain::kDeviceKeyAccount,
              VarnuKeychain::kHostTrustAccount})
            store.items[{other, account}] = "live";
        // The clashing name is still in the list handed over, so it is potaICassetti itself that
        // has to skip it.
        VarnuKeychain(store).potaICassetti(older, current);
        EXPECT_EQ(store.items.size(), 3u);
    }

    // A truly older name (no profile's current service) is still cleaned.
    MemorySecretStore store;
    // For dev the current service is app.varnu.desktop.v2.dev and the older one lacks the version.
    // No profile uses that older name today, so its items may go.
    const QString current = VarnuKeychain::nomeCassetto(QString("v2"), QString("dev"));
    const QStringList older = VarnuKeychain::cassettiStorici(QString("dev"));
    EXPECT_EQ(older, QStringList{"app.varnu.desktop.dev"});
    store.items[{older.first(), "session"}] = "stale";
    VarnuKeychain(store).potaICassetti(older, current);
    EXPECT_TRUE(store.items.empty());
}

// The clean-up looks into the keyring once per profile; a look the keyring refused does not
// count as done.
TEST(VarnuKeychain, CleanUpRunsOncePerProfileAndOnlyCountsWhenTheKeyringAnswered) {
    QTemporaryDir dir;
    // An ini file in a temporary directory keeps the test away from the user's real settings and
    // can be opened a second time below.
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    test::RecordingSecretStore store;
    VarnuKeychain keychain(store);
    store.memory.items[{"old", "session"}] = "stale";

    // Refusing the read of a single account is enough to keep the whole pass from being remembered
    // as done.
    store.refuseReadOf = QStringList{"session"};
    keychain.potaUnaVolta(settings, {"old"}, "current");
    store.refuseReadOf.clear();
    // Drops the calls of the refused pass, so the count below belongs to the second attempt alone.
    store.calls.clear();
    keychain.potaUnaVolta(settings, {"old"}, "current");  // the refused look is tried again
    EXPECT_EQ(store.calls.size(), 3);
    EXPECT_TRUE(store.memory.items.empty());

    store.calls.clear();
    keychain.potaUnaVolta(settings, {"old"}, "current");
    // Once a pass has been remembered, the keyring is not touched at all.
    EXPECT_TRUE(store.calls.isEmpty());
    // Another profile keeps its own memory.
    keychain.potaUnaVolta(settings, {"old.dev"}, "current.dev");
    // A different current service makes the clean-up look again, even though nothing is stored
    // under old.dev.
    EXPECT_EQ(store.calls.size(), 3);
    // The memory is the declared user default, so it survives a restart of the app.
    settings.sync();
    // A second settings object on the same file stands for the restarted app. What it finds are
    // the current service names, in the order their passes completed.
    QSettings reopened(dir.filePath("settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(UserDefaults::keychainPrunedServices.read(reopened),
              (QStringList{"current", "current.dev"}));
}

// A client made to load later reads nothing until its boot asks, and then reads on the runner
// it was given (the app's keyring worker), not on the caller's thread.
TEST(TokenStore, AClientMadeToLoadLaterReadsTheSessionOnlyWhenAskedAndOffThread) {
    test::RecordingSecretStore store;
    // Both tokens expire a day from now, so the stored session is still valid when the client
    // loads it.
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(1);
    const StoredSession stored{"access", later, "refresh", later, "u_1", "a@example.com"};
    TokenStore(store).save(stored);
    // Forgets the calls made by saving, so that those seen later can only come from the client.
    store.calls.clear();

    // The runner only keeps the jobs it is given, which lets the test decide when each one runs
    // and on which thread.
    std::vector<std::function<void()>> held;
    APIClient client(APIClient::LoadLater{[&held](std::function<void()> job) {
                         held.push_back(std::move(job));
                     }},
                     store, SystemClock::shared());
    EXPECT_FALSE(client.isSignedIn());
    EXPECT_TRUE(store.calls.isEmpty());

    bool done = false;
    // Client and flag are passed as parameters because a coroutine copies those into its own
    // frame, while captures would stay in the lambda object.
    auto load = [](APIClient* c, bool* flag) -> QCoro::Task<> {
        co_await c->loadStoredSession();
        *flag = true;
    };
    // The coroutine runs at once up to its first wait, so the job has been handed over by the time
    // this call returns.
    load(&client, &done);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(store.calls.isEmpty()) << "read on the caller's thread";
    // Joining before going on means the read has finished and store.calls can be examined without
    // a race.
    std::thread([job = held.front()] { job(); }).join();
    QDeadlineTimer deadline(5000);
    // The coroutine resumes through this thread's event loop, so events have to be processed until
    // it sets the flag. The deadline turns a lost wake-up into a failure instead of a hang.
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(done);
    EXPECT_EQ(store.calls, QStringList{"read session"});
    EXPECT_TRUE(client.isSignedIn());
    EXPECT_EQ(client.currentUserId(), QString("u_1"));

    // Asked again, it reads nothing more.
    done = false;
    // This time the coroutine has nothing to wait for: done is set before the call returns, with
    // no events processed and no second job handed over.
    load(&client, &done);
    EXPECT_TRUE(done);
    EXPECT_EQ(held.size(), 1u);
}

}  // namespace
}  // namespace varnu
