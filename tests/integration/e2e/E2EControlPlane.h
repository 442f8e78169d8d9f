/*
 * Gives end-to-end encryption tests a control plane they script call by call, and a way to run
 * coroutines from plain test code. Setup starts the server, points the endpoints at it, stores a
 * session for "u1" and creates keys for two hosts. A test then queues answers with the helpers,
 * runs the client code through awaitTask, and inspects the recorded requests or the secret store.
 * The store and the clock are shared by the client and whatever else a test builds on them.
 */
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <map>
#include <memory>

#include "devserver/DevServer.h"
#include "devserver/SimulatedAgentCrypto.h"
#include "e2e/E2EEncoding.h"
#include "platform/SecretStore.h"
#include "platform/VarnuKeychain.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/TokenStore.h"

namespace varnu::test {

// Runs a task to its end, pumping the event loop for the real sockets underneath.
template <typename T>
T awaitTask(QCoro::Task<T> task) {
    // Holds the outcome outside the coroutine. The value is optional, so T needs no default
    // constructor.
    struct Probe {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto probe = std::make_shared<Probe>();
    // The task and probe are passed as parameters, not captured: a coroutine copies its parameters
    // into its own frame, while captures stay in the lambda object. The shared pointer keeps the
    // probe alive as long as either side uses it.
    auto collect = [](QCoro::Task<T> t, std::shared_ptr<Probe> p) -> QCoro::Task<> {
        try {
            T value = co_await std::move(t);
            p->value.emplace(std::move(value));
        } catch (...) {
            // An exception is carried over and thrown again in the caller, so a test sees it as if
            // the call had been synchronous.
            p->error = std::current_exception();
        }
        p->done = true;
    };
    QCoro::Task<> running = collect(std::move(task), probe);
    EXPECT_TRUE(spinUntil([&] { return probe->done; }, 10000)) << "task did not finish";
    if (probe->error)
        std::rethrow_exception(probe->error);
    return *probe->value;
}

// A signed-in client against a devserver whose key, trust and device-key answers are all
// scripted per call, so the tests hold whatever the devserver's own routes do with them.
class E2EControlPlaneFixture : public DevServerFixture {
protected:
    // Answers are scripted under these patterns and not under a concrete id, so publish("h2")
    // answers the next key lookup whichever host it asks for.
    static constexpr char kPubkey[] = "agent/hosts/{id}/pubkey";
    static constexpr char kTrust[] = "me/hosts/{id}/trust";
    static constexpr char kDevices[] = "me/devices/pubkey";

    void SetUp() override {
        DevServerFixture::SetUp();
        Endpoints::setApiBaseForTesting(base());
        signIn("u1");
        // Keys are new in each test, so expected fingerprints must be read from hostKeys.
        hostKeys["h1"] = dev::SimulatedHostKeys::generate();
        hostKeys["h2"] = dev::SimulatedHostKeys::generate();
        // Stand-ins for when the devserver has no such routes; scripted answers win either way.
        for (const auto& [method, pattern] :
             {std::pair{"GET", kPubkey}, {"GET", kTrust}, {"POST", kTrust}, {"POST", kDevices}})
            server->route(method, pattern, [](const dev::Request&) {
                // A call the test forgot to script gets an error that says so, instead of a
                // plausible answer that hides the mistake.
                return dev::Response::error(500, "unscripted", "the test did not script this call");
            });
    }

    // Queues one answer for one request. A test that expects two calls must call this, or a helper
    // built on it, twice.
    void respond(const char* method, const char* pattern, dev::Response answer) {
        server->scriptNext(method, pattern, dev::Script{std::move(answer), 0, {}, {}});
    }
    QJsonObject keysOf(const QString& host) {
        // The subscript adds an empty entry for an unknown host, so use "h1" or "h2", or fill
        // hostKeys first.
        const auto& k = hostKeys[host];
        return {{"agentHostId", host},
                {"ed25519", e2eBase64URL(k.ed25519Public)},
                {"x25519", e2eBase64URL(k.x25519Public)},
                {"fingerprint", k.fingerprint}};
    }
    // The next key lookup answers `answer`, or the host's real keys.
    void publish(const QString& host, std::optional<QJsonObject> answer = std::nullopt) {
        respond("GET", kPubkey, dev::Response::json(answer.value_or(keysOf(host))));
    }
    void trustRecord(bool trusted, std::optional<QString> fingerprint = std::nullopt) {
        QJsonObject o{{"trusted", trusted}};
        // Without a fingerprint the field is left out entirely, not sent as null.
        if (fingerprint)
            o.insert("fingerprint", *fingerprint);
        respond("GET", kTrust, dev::Response::json(o));
    }
    // The fingerprint comes from the argument and not from the request, so a test can also confirm
    // a different one than was sent.
    void acceptTrust(const QString& fingerprint) {
        respond("POST", kTrust,
                dev::Response::json(QJsonObject{{"ok", true},
                                                {"fingerprint", fingerprint},
                                                {"confirmedAt", "2026-01-01T12:00:00Z"}}));
    }
    void acceptDevice() {
        respond("POST", kDevices, dev::Response::json(QJsonObject{{"id", "d1"}}, 201));
    }
    // Bodies of the requests sent to `line` ("POST me/devices/pubkey"), in order.
    QList<QJsonObject> bodies(const QString& method, const QString& path) const {
        QList<QJsonObject> out;
        for (const dev::Request& r : server->requests())
            if (r.method == method && r.path == path)
                out << r.object();
        return out;
    }

    // Writes the session straight into the store, without a login request. The client reads its
    // session when it is made, so the store must be filled first and the client rebuilt;
    // references to the previous client are invalid afterwards. The tokens count as live while the
    // clock stays before 2030.
    void signIn(const QString& userId) {
        StoredSession s;
        s.accessToken = "access-" + userId;
        s.refreshToken = "refresh-" + userId;
        s.accessExpiresAt = QDateTime(QDate(2030, 1, 1), QTime(0, 0), QTimeZone::utc());
        s.refreshExpiresAt = s.accessExpiresAt;
        s.userId = userId;
        s.email = userId + "@example.com";
        store.items[{VarnuKeychain::service(), "session"}] = s.toKeyringJson();
        api = std::make_unique<APIClient>(store, clock);
    }

    void signOut() {
        // Erasing the entry alone isn't enough, because the existing client keeps the session it
        // has read.
        store.items.erase({VarnuKeychain::service(), "session"});
        api = std::make_unique<APIClient>(store, clock);
    }

    QStringList requestLog(const QString& containing) const {
        // Matches a substring, so a longer path that contains the text is counted too.
        return server->log().filter(containing);
    }

    // The client is built on the store and clock, so they are declared before it and destroyed
    // after it.
    MemorySecretStore store;
    ManualClock clock;
    std::unique_ptr<APIClient> api;
    std::map<QString, dev::SimulatedHostKeys> hostKeys;
};

}  // namespace varnu::test
