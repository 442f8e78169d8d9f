#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <map>
#include <memory>

#include "auth/TokenStore.h"
#include "auth/VarnuKeychain.h"
#include "devserver/DevServer.h"
#include "devserver/SimulatedAgentCrypto.h"
#include "e2e/E2EEncoding.h"
#include "platform/SecretStore.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu::test {

// Runs a task to its end, pumping the event loop for the real sockets underneath.
template <typename T>
T awaitTask(QCoro::Task<T> task) {
    struct Probe {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto probe = std::make_shared<Probe>();
    auto collect = [](QCoro::Task<T> t, std::shared_ptr<Probe> p) -> QCoro::Task<> {
        try {
            T value = co_await std::move(t);
            p->value.emplace(std::move(value));
        } catch (...) {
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

// A signed-in client against a devserver whose key and trust routes this fixture plays
// with scriptable state: each host's published keys and the account's trust records.
class E2EControlPlaneFixture : public DevServerFixture {
protected:
    struct TrustRecord {
        bool trusted = false;
        std::optional<QString> fingerprint;
    };

    void SetUp() override {
        DevServerFixture::SetUp();
        Endpoints::setApiBaseForTesting(base());
        signIn("u1");
        hostKeys["h1"] = dev::SimulatedHostKeys::generate();
        hostKeys["h2"] = dev::SimulatedHostKeys::generate();
        server->route("GET", "agent/hosts/{id}/pubkey", [this](const dev::Request& req) {
            const QString id = req.param("id");
            if (!hostKeys.count(id))
                return dev::Response::error(404, "not_found");
            if (published.count(id))
                return dev::Response::json(published[id]);
            const auto& k = hostKeys[id];
            return dev::Response::json(QJsonObject{{"agentHostId", id},
                                                   {"ed25519", e2eBase64URL(k.ed25519Public)},
                                                   {"x25519", e2eBase64URL(k.x25519Public)},
                                                   {"fingerprint", k.fingerprint}});
        });
        server->route("GET", "me/hosts/{id}/trust", [this](const dev::Request& req) {
            const TrustRecord r = trust[req.param("id")];
            QJsonObject o{{"trusted", r.trusted}};
            if (r.fingerprint)
                o.insert("fingerprint", *r.fingerprint);
            return dev::Response::json(o);
        });
        server->route("POST", "me/hosts/{id}/trust", [this](const dev::Request& req) {
            const QString fp = req.object()["fingerprint"].toString();
            trust[req.param("id")] = {true, fp};
            if (confirmAnswer)
                return *confirmAnswer;
            return dev::Response::json(QJsonObject{
                {"ok", true}, {"fingerprint", fp}, {"confirmedAt", "2026-01-01T12:00:00Z"}});
        });
        server->route("POST", "me/devices/pubkey", [this](const dev::Request& req) {
            registered << req.object();
            return dev::Response::json(QJsonObject{{"id", "d1"}}, 201);
        });
    }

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
        store.items.erase({VarnuKeychain::service(), "session"});
        api = std::make_unique<APIClient>(store, clock);
    }

    QStringList requestLog(const QString& containing) const {
        return server->log().filter(containing);
    }

    MemorySecretStore store;
    ManualClock clock;
    std::unique_ptr<APIClient> api;
    std::map<QString, dev::SimulatedHostKeys> hostKeys;
    std::map<QString, QJsonObject> published;  // answers replacing the real keys
    std::map<QString, TrustRecord> trust;
    std::optional<dev::Response> confirmAnswer;
    QList<QJsonObject> registered;
};

}  // namespace varnu::test
