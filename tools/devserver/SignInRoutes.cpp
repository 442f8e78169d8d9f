// What the signed-out screens need of the development control plane beyond the auth and
// guest routes: invite codes of every kind to try sign-up with, and password-reset links
// that expire an hour after they were issued.
#include <QTimer>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/Routes.h"
#include "devserver/SignInArea.h"

namespace varnu::dev {

namespace {
constexpr int kPruneEveryMs = 1000;
constexpr qint64 kResetLifetimeSeconds = 3600;
}  // namespace

// Keeps two maps in step: the state's tokens and the expiry times kept here. New tokens are
// stamped first, so the second pass finds a time for each one. try_emplace leaves an existing time
// alone: a token first seen at 12:00 ends at 13:00 however often this runs.
void SignInArea::prune(DemoState& state, const QDateTime& now) {
    auto& tokens = state.passwordResetTokens;
    // A token seen for the first time starts its hour now.
    for (const auto& [token, email] : tokens)
        resetExpiry.try_emplace(token, now.addSecs(kResetLifetimeSeconds));
    for (auto it = tokens.begin(); it != tokens.end();) {
        // Without the first pass, operator[] would insert an empty time here for a new token.
        if (resetExpiry[it->first] <= now)
            it = tokens.erase(it);
        else
            ++it;
    }
    // Drops the times of tokens that are gone, whether expired just now or removed elsewhere. If
    // the same token appeared again, it would get a full new hour.
    for (auto it = resetExpiry.begin(); it != resetExpiry.end();) {
        if (tokens.count(it->first) == 0)
            it = resetExpiry.erase(it);
        else
            ++it;
    }
}

void SignInArea::expireResetToken(DevServer& server, const QString& token) {
    SignInArea& area = server.area<SignInArea>();
    // Overwrites the time, which prune itself would not do, so the prune that follows removes the
    // token at once instead of at the next tick.
    area.resetExpiry[token] = DemoState::now().addSecs(-1);
    area.prune(demo(server), DemoState::now());
}

bool SignInArea::looksLikeEmail(const QString& text) {
    const qsizetype at = text.indexOf(u'@');
    // Position 0 means an empty local part and -1 no "@" at all; a second "@", as in "a@b@c",
    // makes the two searches differ.
    if (at <= 0 || at != text.lastIndexOf(u'@'))
        return false;
    for (const QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    const QString domain = text.mid(at + 1);
    const qsizetype dot = domain.indexOf(u'.');
    // Refuses "a@localhost" (no dot), "a@.dev" (leading dot), "a@varnu." and "a@varnu..dev".
    return dot > 0 && !domain.endsWith(u'.') && !domain.contains(QLatin1StringView(".."));
}

void SignInArea::mailVerification(DevServer& server, const QString& email) {
    DemoState& state = demo(server);
    state.sentEmails.push_back("verification:" + email);
    const DemoUser* user = state.userByEmail(email);
    // The mail is already on record at this point, even for an unknown or verified address; only
    // the link is withheld.
    if (!user || user->emailVerified)
        return;
    SignInArea& area = server.area<SignInArea>();
    const QString token = DemoState::newToken("verify-");
    // Earlier tokens of the same address stay valid, so an older link still works after a new one
    // is sent.
    area.verifyTokens[token] = email;
    const QString link = server.baseUrl() + QStringLiteral("dev/verify-email/") + token;
    area.mailedLinks.push_back(link);
    // The console is optional, and calling an empty std::function would throw.
    if (area.console)
        area.console(QStringLiteral("Verification link for ") + email +
                     QStringLiteral(" (open it, then sign in): ") + link);
}

// Only announces the token. Its hour starts when prune first finds it in the state's
// passwordResetTokens.
void SignInArea::mailReset(DevServer& server, const QString& email, const QString& token) {
    SignInArea& area = server.area<SignInArea>();
    const QString link = QStringLiteral("https://app.varnu.dev/reset-password?token=") + token;
    area.mailedLinks.push_back(link);
    if (area.console)
        area.console(QStringLiteral("Password reset link for ") + email +
                     QStringLiteral(" (paste it into Varnu's reset screen): ") + link);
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
    // Run at once so that the hour of the token seeded above starts now and not at the first tick.
    area.prune(state, DemoState::now());
    // The server is the timer's parent and the connection's context, so the timer goes with it and
    // the captured reference does not outlive it.
    auto* timer = new QTimer(&server);
    QObject::connect(timer, &QTimer::timeout, &server, [&server] {
        server.area<SignInArea>().prune(demo(server), DemoState::now());
    });
    timer->start(kPruneEveryMs);

    // The link of a verification e-mail, opened in a browser: the account can sign in.
    server.route("GET", "dev/verify-email/{token}", [&server](const Request& req) {
        SignInArea& area = server.area<SignInArea>();
        const auto it = area.verifyTokens.find(req.param("token"));
        // No user comes out of an unknown token or of an address that has no account; both answer
        // 404.
        DemoUser* user =
            it == area.verifyTokens.end() ? nullptr : demo(server).userByEmail(it->second);
        Response r =
            Response::text(user ? "Your e-mail address is verified. Go back to Varnu and sign in.\n"
                                : "This verification link is not valid (any more).\n",
                           user ? 200 : 404);
        // The token works once: opening the link again gives the 404 text, though the address
        // stays verified.
        if (user) {
            user->emailVerified = true;
            area.verifyTokens.erase(it);
        }
        return r;
    });
}

}  // namespace varnu::dev
