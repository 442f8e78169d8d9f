#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace varnu::dev {

class DemoState;
class DevServer;

// The expiry of the password-reset tokens the control plane issued, and the e-mails of the
// signed-out screens: the development control plane sends none, it hands each link to its
// console (the devserver prints them) so a sign-up or a reset can be finished by hand.
struct SignInArea {
    // A reset token seeded for trying the confirm stage by hand (valid for an hour).
    static constexpr const char kDemoResetToken[] = "reset-demo-0123456789abcdefghij";

    std::map<QString, QDateTime> resetExpiry;  // token -> when it stops working
    std::map<QString, QString> verifyTokens;   // e-mail verification token -> address
    std::vector<QString> mailedLinks;          // every link "mailed", oldest first
    std::function<void(const QString& line)> console;

    // Records the verification e-mail; for an address whose account waits for it, makes a
    // link that verifies it (GET dev/verify-email/{token}) and tells the console.
    static void mailVerification(DevServer& server, const QString& email);
    // Tells the console the reset link of a token just issued.
    static void mailReset(DevServer& server, const QString& email, const QString& token);
    // What the control plane accepts as an e-mail address: one "@" between a local part and
    // a domain with a dot inside it, no white space or control characters.
    static bool looksLikeEmail(const QString& text);

    // Forgets every reset token whose hour is over; stamps new ones.
    void prune(DemoState& state, const QDateTime& now);
    // Makes a token expire now (tests).
    static void expireResetToken(DevServer& server, const QString& token);
};

}  // namespace varnu::dev
