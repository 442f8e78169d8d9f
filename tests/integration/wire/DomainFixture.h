#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "devserver/DemoState.h"
#include "platform/SecretStore.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/APIError.h"
#include "wire/Endpoints.h"

namespace varnu::test {

// A signed-in client against the in-process devserver, for the area calls.
class DomainFixture : public DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        m_savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
        clock.setNow(QDateTime::currentDateTimeUtc());
        client = signedInClient(dev::DemoState::kDemoEmail, secrets);
    }
    void TearDown() override {
        other.reset();
        client.reset();
        Endpoints::setApiBaseForTesting(m_savedBase);
        DevServerFixture::TearDown();
    }

    std::unique_ptr<APIClient> signedInClient(const QString& email, SecretStore& store) {
        auto c = std::make_unique<APIClient>(store, clock);
        runTask(c->logIn(email, dev::DemoState::kDemoPassword));
        return c;
    }
    // A second person signed in (Ada, the demo organisation's admin, by default).
    APIClient& signInOther(const QString& email = QStringLiteral("ada@varnu.dev")) {
        other = signedInClient(email, otherSecrets);
        return *other;
    }

    dev::DemoState& demoState() { return dev::demo(*server); }
    const dev::Request& lastRequest() const {
        static dev::Request none;
        const auto& all = server->requests();
        m_last = all.empty() ? none : all.back();
        return m_last;
    }
    // The last request's line ("POST invitations/abc/accept") and headers.
    QString lastLine() const { return server->log().isEmpty() ? QString() : server->log().last(); }

    // Runs `task` and answers the APIError it must fail with.
    template <typename T>
    APIError failure(QCoro::Task<T> task) {
        try {
            runTask(std::move(task));
        } catch (const APIError& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "failed with another error: " << e.what();
            return APIError(-1, "other");
        }
        ADD_FAILURE() << "did not fail";
        return APIError(-1, "none");
    }
    // Scripts the next answer of a route to be `body` with status 200.
    void answerNext(const QString& method, const QString& pattern, const QByteArray& body) {
        dev::Response r;
        r.body = body;
        server->scriptNext(method, pattern, dev::Script{r, 0, {}, {}});
    }

    MemorySecretStore secrets;
    MemorySecretStore otherSecrets;
    ManualClock clock;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<APIClient> other;

private:
    QUrl m_savedBase;
    mutable dev::Request m_last;
};

}  // namespace varnu::test
