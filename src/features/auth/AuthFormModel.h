#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace varnu {

class AuthService;

// What the models of the signed-out and first-run forms share: the service they call, the
// busy flag while a call is out, the one failure sentence the form shows, and the
// `changed()` their views render on.
class AuthFormModel : public QObject {
    Q_OBJECT
public:
    bool busy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }

Q_SIGNALS:
    void changed();

protected:
    explicit AuthFormModel(AuthService& service, QObject* parent = nullptr);

    // Sets a field and tells the view, only when the value really changed.
    template <typename T>
    void assign(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        Q_EMIT changed();
    }

    // A call goes out: the form is busy and the last failure goes away.
    void beginCall();
    // The call came back: its failure sentence, when it failed, and the form is free again.
    void endCall(const std::optional<QString>& failure = std::nullopt);

    AuthService& m_service;
    bool m_busy = false;
    std::optional<QString> m_error;
};

}  // namespace varnu
