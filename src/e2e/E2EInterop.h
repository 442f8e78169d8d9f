#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace varnu {

// The crypto self-test: this client's end-to-end primitives against the interoperability
// fixtures shared with the agent and the other clients. A pure computation: no secret
// store, no network, no live channel, no log line, never this computer's own key.
class E2EInterop {
public:
    struct Check {
        QString name;
        bool passed = false;
        std::optional<QString> detail;  // absent exactly when passed
        bool operator==(const Check&) const = default;
    };

    // The fixture set: keys, salt, nonce and sealed bytes as lowercase hex, the rest as
    // plain text. `standard()` is the committed set.
    struct Fixtures {
        QString clientPrivate;
        QString clientPublic;
        QString agentPrivate;
        QString agentPublic;
        QString salt;
        QString nonce;
        QString shortWorkspaceId;
        QString uuidWorkspaceId;
        QString greeting;
        QString fixtureAad;
        QString sealedGreeting;
        QString kidHex;
        QString kidB64;
        QString fingerprint;
        QString outboundAad;
        QString sealedGreetingOutbound;
        QString prompt;
        QString inboundAad;
        QString sealedPromptInbound;
        QString reflection;
        QString splitText;
        QByteArray hexSample;

        static const Fixtures& standard();
    };

    // The twelve checks in their fixed order, or the single "vectors decode" record when
    // the fixtures cannot be prepared. Never throws; two runs give equal lists.
    static QList<Check> run();
    static QList<Check> run(const Fixtures& fixtures);
};

}  // namespace varnu
