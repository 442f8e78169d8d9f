#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace varnu {

class AppModel;

// Tells a model of the signed-in person when the current organisation is no longer the one
// its state was made for: `onChange` runs, on the app model's `meChanged`, each time the
// organisation becomes another one or none. The first organisation seen is not a change:
// nothing was made for another before it. What a model held for the old organisation (the
// outcome of a write, a busy key, a loaded list) is then the old organisation's, not the
// new one's.
class CurrentAccountWatch : public QObject {
    Q_OBJECT
public:
    CurrentAccountWatch(AppModel& app, std::function<void()> onChange, QObject* parent = nullptr);

    // The current organisation's id as last seen; none without one.
    const std::optional<QString>& accountId() const { return m_accountId; }

private:
    void follow();

    AppModel& m_app;
    std::function<void()> m_onChange;
    std::optional<QString> m_accountId;
};

}  // namespace varnu
