#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "attach/AttachAuth.h"
#include "e2e/EncryptionDriver.h"
#include "platform/Clock.h"

namespace varnu::test {

// Credentials for a live session: a token, counted refreshes, and an optional wait inside
// the refresh (on the given clock) so a test can act while it runs.
class FakeAttachAuth final : public AttachAuth {
public:
    explicit FakeAttachAuth(Clock& clock, std::optional<QString> token = QString("token-1"))
        : m_clock(clock), token(std::move(token)) {}

    QCoro::Task<> refreshIfNeeded() override {
        ++refreshes;
        if (refreshDelay.count() > 0) {
            auto sleeping = m_clock.sleep(refreshDelay);
            co_await sleeping;
        }
    }
    QCoro::Task<> forceRefresh() override {
        ++forcedRefreshes;
        token = QStringLiteral("fresh-%1").arg(forcedRefreshes);
        co_return;
    }
    std::optional<QString> currentAccessToken() const override { return token; }

    Clock& m_clock;
    std::optional<QString> token;
    std::chrono::milliseconds refreshDelay{0};
    int refreshes = 0;
    int forcedRefreshes = 0;
};

// An encryption driver whose answers a test sets, recording what the session asks of it.
class FakeEncryptionDriver final : public EncryptionDriver {
public:
    QCoro::Task<Preflight> preflight(AttachTarget) override {
        // Read before waiting: the driver may be gone when the wait ends.
        Preflight result = answer;
        if (preflightClock && preflightDelay.count() > 0) {
            auto sleeping = preflightClock->sleep(preflightDelay);
            co_await sleeping;
        }
        co_return result;
    }
    void socketOpened() override { ++opened; }
    QCoro::Task<Disposition> consume(QByteArray utf8) override {
        if (consumeMarker.has_value() && QString::fromUtf8(utf8).contains(*consumeMarker))
            co_return Disposition::consumed;
        co_return Disposition::forward;
    }
    void socketClosed() override { ++closed; }
    void teardown() override { ++tornDown; }
    void openSnapshot(EncBlock enc, qint64 seq) override { snapshots.push_back({enc, seq}); }
    bool sendInput(const QString& text) override {
        if (!takesInput)
            return false;
        sealedInput << text;
        return true;
    }
    bool hasSession() const override { return session; }
    void setSnapshotMissing(bool missing) override { snapshotMissing = missing; }

    Preflight answer;
    // A preflight that takes this long on this clock (none: it answers at once).
    Clock* preflightClock = nullptr;
    std::chrono::milliseconds preflightDelay{0};
    std::optional<QString> consumeMarker;
    bool takesInput = false;
    bool session = false;
    bool snapshotMissing = false;
    int opened = 0;
    int closed = 0;
    int tornDown = 0;
    QStringList sealedInput;
    std::vector<std::pair<EncBlock, qint64>> snapshots;
};

}  // namespace varnu::test
