#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace varnu::dev {

// A simulated host's published keys: the Ed25519 identity key that signs key-exchange
// answers and the X25519 key that users pin.
struct SimulatedHostKeys {
    QByteArray ed25519Seed;
    QByteArray ed25519Public;
    QByteArray x25519Private;
    QByteArray x25519Public;
    QString fingerprint;  // lowercase hex SHA-256 of x25519Public

    static SimulatedHostKeys generate();
    static SimulatedHostKeys fromSeeds(const QByteArray& ed25519Seed,
                                       const QByteArray& x25519Private);
};

// The agent's half of one workspace's encrypted channel, without a socket: feed it every
// client text frame with `handleClientFrame` and send back what it answers. The attach
// socket of the development control plane owns one per encrypted connection.
class SimulatedAgentCrypto {
public:
    struct Upload {
        QString uploadId;
        QString filename;
        qint64 size = 0;
        qint64 chunkCount = 0;
        QByteArray data;
        bool ended = false;
    };
    // Where the agent put an uploaded file, or why it could not.
    struct UploadResult {
        std::optional<QString> path;
        std::optional<QString> relPath;
        std::optional<QString> error;
    };

    SimulatedAgentCrypto(QString workspaceId, SimulatedHostKeys keys);

    // Answers "hello" with a signed "session_key" (or the scripted refusal); opens sealed
    // "input", "upload.begin" and "upload.chunk"; answers "upload.end" with a sealed
    // "upload_ack". Frames that are not the channel's answer nothing.
    QStringList handleClientFrame(const QString& text);

    // Sealed frames from the agent (need a key: after the first hello).
    QString sealOutput(const QByteArray& bytes);
    QString sealUploadAck(const QString& uploadId, const QByteArray& payloadJson);
    // A transcript frame ("transcript_page", "transcript_events") with its body sealed.
    QString sealTranscript(const QString& frameType, const QByteArray& bodyJson);
    // {"type": "session_key_invalidated", "reason": reason}; drops the agent's key.
    QString invalidate(const QString& reason);
    // The raw sealing of one payload under the agent-to-client data, for tests that need
    // odd frames: returns the "enc" object's JSON text.
    QByteArray sealEnvelope(const QByteArray& plaintext, const QString& type, qint64 seq);

    bool hasKey() const { return m_key.has_value(); }
    const QByteArray& sessionKey() const { return *m_key; }
    QString deviceKidHex() const { return m_kidHex; }

    // Scripting.
    std::optional<QString> refuseReason;  // answer hellos with "session_key_refused"
    std::optional<QString> refuseMessage;
    qint64 timestamp = 1'734'000'000'000;  // the "ts" signed into the next answer
    bool silent = false;                   // ignore hellos
    std::function<UploadResult(const Upload&)> storeUpload;

    // What arrived.
    QList<QByteArray> inputs;
    QList<qint64> inputSeqs;
    QList<Upload> uploads;
    int openFailures = 0;
    int hellos = 0;

private:
    QString answerHello(const QString& deviceKid, const QString& devicePubB64);
    std::optional<QByteArray> openClientEnvelope(const QJsonObject& enc, const QString& type,
                                                 qint64 seq);
    Upload* findUpload(const QString& uploadId);

    QString m_workspaceId;
    SimulatedHostKeys m_keys;
    std::optional<QByteArray> m_key;
    QString m_kidHex;
    qint64 m_outSeq = 0;
};

}  // namespace varnu::dev
