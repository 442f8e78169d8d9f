#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "features/auth/SsoCopy.h"
#include "platform/Cancellation.h"
#include "wire/WireAuth.h"
#include "wire/WireSsoLinks.h"

namespace varnu {

class APIClient;
class AuthService;
class Clock;

// The calls of the sign-in methods section. Each may throw (the live ones throw APIError);
// `connect` never throws and answers nothing when the person closed the browser.
struct SignInMethodsCalls {
    std::function<QCoro::Task<SsoLinks>()> links;
    std::function<QCoro::Task<std::vector<SsoProvider>>()> providers;
    std::function<QCoro::Task<SsoUnlinkResult>(QString provider)> unlink;
    std::function<QCoro::Task<std::optional<SsoSay>>(SsoProvider provider)> connect;

    static SignInMethodsCalls live(APIClient& api, AuthService* auth);
};

// Every way into the signed-in account: the password, the linked providers and the ones the
// server offers that are not linked yet, with connecting and disconnecting (after a
// confirmation) one at a time. It never lets the person remove the only way in.
class SignInMethods : public QObject {
    Q_OBJECT
public:
    struct Model {
        SsoLinks links;
        std::optional<std::vector<SsoProvider>> offered;  // none: the list failed to load
        bool operator==(const Model&) const = default;
    };
    enum class Kind { ready, failed, loading, absent };
    struct Section {
        Kind kind = Kind::loading;
        Model model;      // ready
        QString failure;  // failed
        bool operator==(const Section&) const = default;
    };
    struct Pending {
        QString provider;
        QString label;
        bool reconnectable = true;
        bool operator==(const Pending&) const = default;
    };

    SignInMethods(SignInMethodsCalls calls, Clock& clock,
                  std::function<std::optional<QString>()> email, QObject* parent = nullptr);

    const Section& section() const { return m_section; }
    const std::optional<QString>& busy() const { return m_busy; }
    const std::optional<SsoSay>& problem() const { return m_problem; }
    const std::optional<QString>& done() const { return m_done; }
    const std::optional<Pending>& pending() const { return m_pending; }
    bool refreshing() const { return m_refreshing; }

    static QString label(const QString& provider,
                         const std::optional<std::vector<SsoProvider>>& offered);
    static bool isOnlyWayIn(const QString& provider, const SsoLinks& links);
    static std::vector<SsoProvider> unconnected(const Model& model);
    // Whether the section shows anything at all.
    bool shows() const;

    QCoro::Task<> load(bool force);
    void reload();
    void connect(SsoProvider provider);
    // A Disconnect button: asks for the confirmation.
    void askToDisconnect(const QString& provider);
    void cancelDisconnect();
    void disconnect(Pending pending);
    // The confirmation's message for the pending provider.
    static QString confirmationMessage(const Pending& pending);

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> runLoad(QPointer<SignInMethods> self, bool force);
    static QCoro::Task<> runConnect(QPointer<SignInMethods> self, SsoProvider provider);
    static QCoro::Task<> runDisconnect(QPointer<SignInMethods> self, Pending pending);
    // A change of `provider` starts: it is busy, the last outcome goes, and `run` is started.
    void begin(QString provider, const std::function<QCoro::Task<>()>& run, const char* what);
    // A change that has said its outcome ends: the methods are read again, then nothing is
    // busy.
    static QCoro::Task<> reloadThenSettle(QPointer<SignInMethods> self);

    SignInMethodsCalls m_calls;
    Clock& m_clock;
    std::function<std::optional<QString>()> m_email;
    Section m_section;
    std::optional<QString> m_busy;
    std::optional<SsoSay> m_problem;
    std::optional<QString> m_done;
    std::optional<Pending> m_pending;
    bool m_refreshing = false;
};

}  // namespace varnu
