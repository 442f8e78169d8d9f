#pragma once

#include <QByteArrayList>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "devserver/SimulatedAgentCrypto.h"
#include "e2e/DeviceIdentity.h"
#include "e2e/E2ESession.h"
#include "e2e/HostKeyIdentity.h"
#include "platform/Diagnostics.h"
#include "support/E2EVectors.h"
#include "support/ManualClock.h"

namespace varnu::test {

// The device and host keys of the independent vectors.
inline DeviceIdentity vectorIdentity() {
    return DeviceIdentity(
        fromHex(e2eVectors()["identities"].toArray()[0].toObject()["privateKey"]));
}

inline const QJsonObject& vectorAgent() {
    static const QJsonObject agent = e2eVectors()["agent"].toObject();
    return agent;
}

inline dev::SimulatedHostKeys vectorHostKeys() {
    return dev::SimulatedHostKeys::fromSeeds(fromHex(vectorAgent()["ed25519Seed"]),
                                             fromHex(vectorAgent()["x25519Private"]));
}

inline HostKeyIdentity vectorHostKey() {
    const dev::SimulatedHostKeys k = vectorHostKeys();
    return {QStringLiteral("host-1"), k.ed25519Public, k.x25519Public, k.fingerprint};
}

// The agent's signed answer from the vectors (workspace "ws_01HZX8"), as frame fields.
inline QJsonObject vectorSessionKeyFrame(int index = 0) {
    const QJsonObject v = e2eVectors()["sessionKeys"].toArray()[index].toObject();
    return {{"type", "session_key"},
            {"salt", v["salt"]},
            {"agentX25519Pub", v["agentX25519Pub"]},
            {"sig", v["sig"]},
            {"ts", v["ts"]}};
}

inline QString jsonText(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A session for the vector workspace with the vector device and host, a simulated agent
// with the same host keys, a manual clock and the diagnostics lines.
class E2ESessionHarness {
public:
    static inline const QString kWorkspace = QStringLiteral("ws_01HZX8");

    explicit E2ESessionHarness(std::optional<QString> pinned = std::nullopt,
                               HostKeyIdentity host = vectorHostKey())
        : agent(kWorkspace, vectorHostKeys()) {
        Diagnostics::setSink([this](const QByteArray& line) { lines << line; });
        session = std::make_unique<E2ESession>(kWorkspace, vectorIdentity(),
                                               pinned.value_or(host.fingerprint), host, clock);
    }
    ~E2ESessionHarness() {
        session.reset();
        Diagnostics::setSink({});
    }

    // Delivers the session's outbound frames to the agent and the agent's answers back;
    // answers what the session made of each answer.
    QList<E2EInbound> pump() {
        QList<E2EInbound> results;
        for (int round = 0; round < 10; ++round) {
            const QStringList out = session->takeOutbound();
            if (out.isEmpty())
                break;
            sent += out;
            for (const QString& frame : out)
                for (const QString& answer : agent.handleClientFrame(frame))
                    results << session->receive(answer);
        }
        return results;
    }

    void connect() {
        session->socketOpened();
        pump();
    }

    test::ManualClock clock;
    dev::SimulatedAgentCrypto agent;
    std::unique_ptr<E2ESession> session;
    QStringList sent;
    QByteArrayList lines;
};

}  // namespace varnu::test
