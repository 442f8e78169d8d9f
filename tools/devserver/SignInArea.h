#pragma once

#include <QDateTime>
#include <QString>
#include <map>

namespace varnu::dev {

class DemoState;
class DevServer;

// The expiry of the password-reset tokens the control plane issued.
struct SignInArea {
    // A reset token seeded for trying the confirm stage by hand (valid for an hour).
    static constexpr const char kDemoResetToken[] = "reset-demo-0123456789abcdefghij";

    std::map<QString, QDateTime> resetExpiry;  // token -> when it stops working

    // Forgets every reset token whose hour is over; stamps new ones.
    void prune(DemoState& state, const QDateTime& now);
    // Makes a token expire now (tests).
    static void expireResetToken(DevServer& server, const QString& token);
};

}  // namespace varnu::dev
