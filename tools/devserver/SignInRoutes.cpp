// What the signed-out screens need of the development control plane beyond the auth and
// guest routes: invite codes of every kind to try sign-up with, and password-reset links
// that expire an hour after they were issued.
#include <QTimer>

#include "devserver/DemoState.h"
#include "devserver/Routes.h"
#include "devserver/SignInArea.h"

namespace varnu::dev {

namespace {
constexpr int kPruneEveryMs = 1000;
constexpr qint64 kResetLifetimeSeconds = 3600;
}  // namespace

void SignInArea::prune(DemoState& state, const QDateTime& now) {
    auto& tokens = state.passwordResetTokens;
    // A token seen for the first time starts its hour now.
    for (const auto& [token, email] : tokens)
        resetExpiry.try_emplace(token, now.addSecs(kResetLifetimeSeconds));
    for (auto it = tokens.begin(); it != tokens.end();) {
        if (resetExpiry[it->first] <= now)
            it = tokens.erase(it);
        else
            ++it;
    }
    for (auto it = resetExpiry.begin(); it != resetExpiry.end();) {
        if (tokens.count(it->first) == 0)
            it = resetExpiry.erase(it);
        else
            ++it;
    }
}

void SignInArea::expireResetToken(DevServer& server, const QString& token) {
    SignInArea& area = server.area<SignInArea>();
    area.resetExpiry[token] = DemoState::now().addSecs(-1);
    area.prune(demo(server), DemoState::now());
}

void registerSignInRoutes(DevServer& server) {
    DemoState& state = demo(server);
    state.betaInvites[QStringLiteral("VARNU-WELCOME")] = {true, std::nullopt,
                                                          QStringLiteral("invited@varnu.dev")};
    state.betaInvites[QStringLiteral("VARNU-OPEN")] = {true, std::nullopt, std::nullopt};
    state.betaInvites[QStringLiteral("VARNU-USED")] = {false, QStringLiteral("used"), std::nullopt};
    state.betaInvites[QStringLiteral("VARNU-REVOKED")] = {false, QStringLiteral("revoked"),
                                                          std::nullopt};
    state.betaInvites[QStringLiteral("VARNU-EXPIRED")] = {false, QStringLiteral("expired"),
                                                          std::nullopt};
    state.passwordResetTokens[QString::fromLatin1(SignInArea::kDemoResetToken)] =
        QString::fromLatin1(DemoState::kDemoEmail);

    SignInArea& area = server.area<SignInArea>();
    area.prune(state, DemoState::now());
    auto* timer = new QTimer(&server);
    QObject::connect(timer, &QTimer::timeout, &server, [&server] {
        server.area<SignInArea>().prune(demo(server), DemoState::now());
    });
    timer->start(kPruneEveryMs);
}

}  // namespace varnu::dev
