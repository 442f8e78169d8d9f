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

    // The snapshot an agent sends with "attached", sealed before the key exchange for the
    // device it expects: the key the next hello from that device agrees on is made now and
    // its salt kept for the answer. A hello from another device gets a key of its own, and
    // the snapshot stays sealed to it. Returns the "enc" object.
    QJsonObject sealSnapshotAhead(const QByteArray& devicePub, const QByteArray& plaintext,
                                  qint64 seq);
    // The X25519 public key of the device whose hello was answered last (empty before).
    const QByteArray& devicePub() const { return m_devicePub; }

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

    QByteArray deriveKey(const QByteArray& devicePub, const QByteArray& salt) const;
    QByteArray sealWith(const QByteArray& key, const QString& kidHex, const QByteArray& plaintext,
                        const QString& type, qint64 seq) const;

    QString m_workspaceId;
    SimulatedHostKeys m_keys;
    std::optional<QByteArray> m_key;
    QByteArray m_devicePub;
    // The device a snapshot was sealed ahead for, and the salt its hello is answered with.
    QByteArray m_aheadDevicePub;
    QByteArray m_aheadSalt;
    QString m_kidHex;
    qint64 m_outSeq = 0;
};

}  // namespace varnu::dev
