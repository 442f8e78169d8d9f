#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "e2e/HostKeyIdentity.h"

namespace varnu {

class APIClient;
class HostTrustStore;

// What the person is asked to confirm: a host's key, on first use or because it changed.
struct HostTrustPrompt {
    struct Occasion {
        enum class Kind { keyChanged, firstUse };
        Kind kind = Kind::firstUse;
        QString previous;  // keyChanged: the fingerprint trusted before
        bool operator==(const Occasion&) const = default;
    };
    QString hostLabel;
    HostKeyIdentity key;
    Occasion occasion;

    QString id() const { return key.agentHostId + u'/' + key.fingerprint; }
    bool operator==(const HostTrustPrompt&) const = default;
};

// Fetches and checks a host's published keys, decides from the local pin and the
// account's trust record whether the host is trusted, and records confirmations. Never
// throws: every failure is a case of the answer. Lives on the main thread.
class HostTrustService : public QObject {
    Q_OBJECT
public:
    struct KeyLookup {
        enum class Kind { keys, serverInconsistent, unavailable, hostHasNoKey };
        Kind kind = Kind::unavailable;
        HostKeyIdentity key;  // keys
        QString computed;     // serverInconsistent
        QString claimed;      // serverInconsistent (lowercased)
        QString text;         // unavailable: why
        bool operator==(const KeyLookup&) const = default;
    };

    struct Resolution {
        enum class Kind {
            trusted,
            needsConfirmation,
            keyChanged,
            serverInconsistent,
            unavailable,
            hostHasNoKey
        };
        Kind kind = Kind::unavailable;
        QString fingerprint;                    // trusted: what the session pins
        HostKeyIdentity key;                    // trusted: what verifies the agent
        std::optional<HostTrustPrompt> prompt;  // needsConfirmation, keyChanged
        QString computed;
        QString claimed;
        QString text;
        bool operator==(const Resolution&) const = default;
    };

    struct ConfirmOutcome {
        enum class Kind { pinned, failed, keyChanged, hostHasNoKey };
        Kind kind = Kind::failed;
        QString fingerprint;  // pinned
        QString text;         // failed: why
        bool operator==(const ConfirmOutcome&) const = default;
    };

    static constexpr char kIdentityKeyUnusable[] = "this host's identity key didn't decode";
    static constexpr char kRecordedDifferently[] =
        "the server recorded a different fingerprint than the one you confirmed";
    static constexpr char kNotRecorded[] = "the server didn't record your confirmation";
    static constexpr char kUnreadableAnswer[] = "the server's answer couldn't be read";
    static constexpr char kDeclined[] = "the confirmation was cancelled";

    explicit HostTrustService(HostTrustStore& pins, QObject* parent = nullptr);

    QCoro::Task<KeyLookup> keys(QString agentHostId, APIClient& api);
    QCoro::Task<Resolution> resolve(QString agentHostId, QString hostLabel, APIClient& api);
    // `stillWanted`, when given, is asked once the control plane has answered: a person who
    // declined meanwhile gets nothing pinned (the outcome is then `failed`).
    QCoro::Task<ConfirmOutcome> confirm(HostTrustPrompt prompt, APIClient& api,
                                        std::function<bool()> stillWanted = {});

private:
    static QCoro::Task<KeyLookup> runKeys(QString agentHostId, QPointer<APIClient> api);
    static QCoro::Task<Resolution> runResolve(QPointer<HostTrustService> self, QString agentHostId,
                                              QString hostLabel, QPointer<APIClient> api);
    static QCoro::Task<ConfirmOutcome> runConfirm(QPointer<HostTrustService> self,
                                                  HostTrustPrompt prompt, QPointer<APIClient> api,
                                                  std::function<bool()> stillWanted);

    HostTrustStore& m_pins;
};

}  // namespace varnu
