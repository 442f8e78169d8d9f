#pragma once

#include <QString>
#include <QStringList>
#include <set>

#include "features/session_controls/NotificationSubscriptions.h"

namespace varnu::test {

// Notification switches kept in memory. `set` applies the wanted state at once and holds the
// workspace in `changing` until `finish` answers for it; a failed change flips it back.
class FakeNotificationSubscriptions final : public NotificationSubscriptions {
public:
    std::set<QString> subscribed;
    std::set<QString> changing;
    QStringList asked;  // "<id> on" / "<id> off", in order

    bool isSubscribed(const QString& id) const override { return subscribed.contains(id); }
    bool isChanging(const QString& id) const override { return changing.contains(id); }
    void set(const QString& id, bool on) override {
        asked << id + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
        if (on)
            subscribed.insert(id);
        else
            subscribed.erase(id);
        changing.insert(id);
    }
    void finish(const QString& id, bool ok) {
        changing.erase(id);
        if (ok)
            return;
        if (subscribed.contains(id))
            subscribed.erase(id);
        else
            subscribed.insert(id);
    }
};

}  // namespace varnu::test
