/*
 * Plays the agent's end of a workspace's encrypted channel, turning client frame texts into
 * answers and recorded results. A hello goes through `answerHello`, which derives the session key
 * and signs the reply; later frames are opened under that key, and their contents land in the
 * public lists. Outgoing frames share one rising sequence counter and are all sealed in
 * `sealWith`. A hello must have been accepted before anything is sealed under the session key,
 * while `sealSnapshotAhead` works before it by choosing the salt early.
 */
#include "devserver/SimulatedAgentCrypto.h"

#include <QJsonDocument>

#include "devserver/Base64Text.h"
#include "platform/Crypto.h"

// The agent side is written from the protocol on purpose, not from the client's e2e code,
// so a mistake on one side shows up as a failure instead of being mirrored.
namespace varnu::dev {
namespace {

// Written into each sealed envelope and compared on each opened one, so another label is rejected
// before any decryption is tried.
constexpr char kAlg[] = "x25519-hkdf-aes256gcm";

QString b64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> unb64(const QJsonValue& v) {
    if (!v.isString())
        return std::nullopt;
    return decodeBase64(v.toString());
}

QString text(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

SimulatedHostKeys SimulatedHostKeys::generate() {
    return fromSeeds(Crypto::randomBytes(32), Crypto::x25519GeneratePrivateKey());
}

// Both public halves are computed from the private inputs, so the same seeds give the same
// identity and fingerprint every time. The fingerprint covers the key-agreement key, not the
// signing key.
SimulatedHostKeys SimulatedHostKeys::fromSeeds(const QByteArray& ed25519Seed,
                                               const QByteArray& x25519Private) {
    SimulatedHostKeys k;
    k.ed25519Seed = ed25519Seed;
    k.ed25519Public = Crypto::ed25519PublicKey(ed25519Seed);
    k.x25519Private = x25519Private;
    k.x25519Public = Crypto::x25519PublicKey(x25519Private);
    k.fingerprint = QString::fromLatin1(Crypto::sha256(k.x25519Public).toHex());
    return k;
}

SimulatedAgentCrypto::SimulatedAgentCrypto(QString workspaceId, SimulatedHostKeys keys)
    : m_workspaceId(std::move(workspaceId)), m_keys(std::move(keys)) {}

// Text that is not a JSON object parses to an empty object, so its type is empty and it falls
// through to the empty answer at the end.
QStringList SimulatedAgentCrypto::handleClientFrame(const QString& frameText) {
    const QJsonObject frame = QJsonDocument::fromJson(frameText.toUtf8()).object();
    const QString type = frame.value("type").toString();
    if (type == QLatin1String("hello")) {
        // Counted before the `silent` check, so ignored and refused hellos show up in the count
        // too.
        ++hellos;
        if (silent)
            return {};
        // A scripted refusal returns before `answerHello`, so a key agreed by an earlier hello
        // stays in force.
        if (refuseReason) {
            QJsonObject refusal{{"type", "session_key_refused"}, {"reason", *refuseReason}};
            if (refuseMessage)
                refusal.insert("message", *refuseMessage);
            return {text(refusal)};
        }
        return {answerHello(frame.value("deviceKid").toString(),
                            frame.value("devicePubB64").toString())};
    }
    // The sequence number travels in the open but is part of the authenticated data, so it must
    // equal the one the client sealed with. A missing number reads as 0.
    const qint64 seq = frame.value("seq").toInteger();
    if (type == QLatin1String("input")) {
        if (auto plain =
                openClientEnvelope(frame.value("enc").toObject(), "workspace.input", seq)) {
            inputs << *plain;
            inputSeqs << seq;
        }
        return {};
    }
    if (type == QLatin1String("upload.begin")) {
        auto plain =
            openClientEnvelope(frame.value("enc").toObject(), "workspace.upload.begin", seq);
        if (!plain)
            return {};
        // The name and size come from the sealed payload, while the upload id and chunk count come
        // from the outer frame.
        const QJsonObject begin = QJsonDocument::fromJson(*plain).object();
        Upload u;
        u.uploadId = frame.value("uploadId").toString();
        u.filename = begin.value("filename").toString();
        u.size = begin.value("size").toInteger();
        u.chunkCount = frame.value("chunkCount").toInteger();
        uploads << u;
        return {};
    }
    if (type == QLatin1String("upload.chunk")) {
        Upload* u = findUpload(frame.value("uploadId").toString());
        // Opened even when no upload matches the id, so a bad envelope still counts in
        // `openFailures`. Data is appended in arrival order.
        auto plain =
            openClientEnvelope(frame.value("enc").toObject(), "workspace.upload.chunk", seq);
        if (u && plain)
            u->data += *plain;
        return {};
    }
    if (type == QLatin1String("upload.end")) {
        Upload* u = findUpload(frame.value("uploadId").toString());
        // The acknowledgement is sealed with the session key, so without one there is nothing to
        // answer with.
        if (!u || !m_key)
            return {};
        // `findUpload` skips ended uploads, so a repeated end for this id gets no second
        // acknowledgement unless another begin reused the id.
        u->ended = true;
        UploadResult result;
        // The length check comes before the `storeUpload` hook: with a declared size of 10 and 7
        // bytes received, the client gets the error and the hook is not called.
        if (u->data.size() != u->size)
            result.error = QStringLiteral("upload incomplete");
        else if (storeUpload)
            result = storeUpload(*u);
        else
            result = {QStringLiteral("/sandbox/") + u->filename, u->filename, std::nullopt};
        // Only the fields that are set go into the payload, so a failed upload carries an error
        // and no empty path.
        QJsonObject payload;
        if (result.path)
            payload.insert("path", *result.path);
        if (result.relPath)
            payload.insert("relPath", *result.relPath);
        if (result.error)
            payload.insert("error", *result.error);
        return {sealUploadAck(u->uploadId, QJsonDocument(payload).toJson(QJsonDocument::Compact))};
    }
    return {};
}

// Checks the device key and its id, settles the salt, derives the session key and returns the
// signed answer. Both refusals return before any member changes, so a bad hello leaves the earlier
// key and the salt kept for a snapshot in place.
QString SimulatedAgentCrypto::answerHello(const QString& deviceKid, const QString& devicePubB64) {
    const std::optional<QByteArray> devicePub = unb64(QJsonValue(devicePubB64));
    if (!devicePub || devicePub->size() != 32)
        return text({{"type", "session_key_refused"}, {"reason", "bad_hello"}});
    // The key id is the first 8 bytes of the key's SHA-256. The hello carries it as base64 (12
    // characters), while the authenticated data uses the hex form (16 characters) kept in
    // `m_kidHex`.
    const QByteArray kid = Crypto::sha256(*devicePub).left(8);
    if (b64(kid) != deviceKid)
        return text({{"type", "session_key_refused"}, {"reason", "kid_mismatch"}});
    m_kidHex = QString::fromLatin1(kid.toHex());
    // The device a snapshot was sealed ahead for agrees on that snapshot's key.
    const QByteArray salt = !m_aheadSalt.isEmpty() && m_aheadDevicePub == *devicePub
                                ? m_aheadSalt
                                : Crypto::randomBytes(32);
    // The kept salt serves one accepted hello, whichever device sent it. A second hello from the
    // same device gets a random salt and therefore a new key.
    m_aheadDevicePub.clear();
    m_aheadSalt.clear();
    m_key = deriveKey(*devicePub, salt);
    m_devicePub = *devicePub;
    const QString saltB64 = b64(salt);
    const QString pubB64 = b64(m_keys.x25519Public);
    // The client has to rebuild this text byte for byte, so it uses the same base64 strings and
    // timestamp that go into the answer. Changing the order or the separators breaks signature
    // checking.
    const QString signedText = m_workspaceId + "|" + deviceKid + "|" + saltB64 + "|" + pubB64 +
                               "|" + QString::number(timestamp);
    const QByteArray sig = Crypto::ed25519Sign(m_keys.ed25519Seed, signedText.toUtf8());
    return text({{"type", "session_key"},
                 {"salt", saltB64},
                 {"agentX25519Pub", pubB64},
                 {"sig", b64(sig)},
                 {"ts", timestamp}});
}

// Returns the plaintext, or nothing when the envelope is malformed, no key is agreed or
// authentication fails. Each of these adds one to `openFailures`.
std::optional<QByteArray> SimulatedAgentCrypto::openClientEnvelope(const QJsonObject& enc,
                                                                   const QString& type,
                                                                   qint64 seq) {
    const auto nonce = unb64(enc.value("nonce"));
    const auto ct = unb64(enc.value("ct"));
    // AES-GCM uses a 12-byte nonce here and a 16-byte tag that is part of `ct`, so an empty
    // plaintext gives exactly 16 bytes and anything shorter cannot be valid.
    if (!m_key || enc.value("v").toInteger() != 1 || enc.value("alg").toString() != kAlg ||
        !nonce || !ct || nonce->size() != 12 || ct->size() < 16) {
        ++openFailures;
        return std::nullopt;
    }
    // Client frames name the device first and the workspace second; `sealWith` uses the reverse
    // order, so a frame sealed in one direction does not open in the other. Input number 5 ends in
    // "|workspace.input|5".
    const QString aad = "device:" + m_kidHex + "|workspace:" + m_workspaceId + "|" + type + "|" +
                        QString::number(seq);
    try {
        return Crypto::aes256GcmOpen(*m_key, *nonce, *ct, aad.toUtf8());
    } catch (const CryptoError&) {
        ++openFailures;
        return std::nullopt;
    }
}

// The result depends only on the host key, the device key, the salt and the workspace id. That is
// why a snapshot sealed early and the later hello reach the same key. The 32 bytes are the AES-256
// key length.
QByteArray SimulatedAgentCrypto::deriveKey(const QByteArray& devicePub,
                                           const QByteArray& salt) const {
    const QByteArray shared = Crypto::x25519SharedSecret(m_keys.x25519Private, devicePub);
    return Crypto::hkdfSha256(shared, salt, "varnu/e2e/v1|" + m_workspaceId.toUtf8(), 32);
}

// Leaves the session key and the outgoing counter alone; the caller supplies `seq`. A second call
// before the hello replaces the kept salt, so only the latest snapshot matches the key the hello
// will agree on.
QJsonObject SimulatedAgentCrypto::sealSnapshotAhead(const QByteArray& devicePub,
                                                    const QByteArray& plaintext, qint64 seq) {
    m_aheadDevicePub = devicePub;
    m_aheadSalt = Crypto::randomBytes(32);
    const QString kidHex = QString::fromLatin1(Crypto::sha256(devicePub).left(8).toHex());
    return QJsonDocument::fromJson(sealWith(deriveKey(devicePub, m_aheadSalt), kidHex, plaintext,
                                            QStringLiteral("workspace.output.snapshot"), seq))
        .object();
}

// Needs a session key, since `m_key` is dereferenced without a check. The counter does not move,
// so tests can pick any number.
QByteArray SimulatedAgentCrypto::sealEnvelope(const QByteArray& plaintext, const QString& type,
                                              qint64 seq) {
    return sealWith(*m_key, m_kidHex, plaintext, type, seq);
}

QByteArray SimulatedAgentCrypto::sealWith(const QByteArray& key, const QString& kidHex,
                                          const QByteArray& plaintext, const QString& type,
                                          qint64 seq) const {
    // A new nonce for each seal, because repeating one under the same key breaks AES-GCM.
    const QByteArray nonce = Crypto::randomBytes(12);
    const QString aad = "workspace:" + m_workspaceId + "|device:" + kidHex + "|" + type + "|" +
                        QString::number(seq);
    const QByteArray ct = Crypto::aes256GcmSeal(key, nonce, plaintext, aad.toUtf8());
    return QJsonDocument(QJsonObject{{"v", 1},
                                     {"alg", kAlg},
                                     {"nonce", b64(nonce)},
                                     {"ct", b64(ct)},
                                     {"salt", ""},
                                     {"kid", ""}})
        .toJson(QJsonDocument::Compact);
}

// The counter is raised before use, so the first frame is number 1. Acknowledgements and
// transcript frames draw from the same counter, and neither a new hello nor `invalidate` resets
// it.
QString SimulatedAgentCrypto::sealOutput(const QByteArray& bytes) {
    const qint64 seq = ++m_outSeq;
    const QJsonObject enc =
        QJsonDocument::fromJson(sealEnvelope(bytes, "workspace.output.chunk", seq)).object();
    return text({{"type", "output"}, {"enc", enc}, {"seq", seq}});
}

QString SimulatedAgentCrypto::sealUploadAck(const QString& uploadId,
                                            const QByteArray& payloadJson) {
    const qint64 seq = ++m_outSeq;
    const QJsonObject enc =
        QJsonDocument::fromJson(sealEnvelope(payloadJson, "workspace.upload.ack", seq)).object();
    return text({{"type", "upload_ack"}, {"uploadId", uploadId}, {"enc", enc}, {"seq", seq}});
}

QString SimulatedAgentCrypto::sealTranscript(const QString& frameType, const QByteArray& bodyJson) {
    const qint64 seq = ++m_outSeq;
    // The authenticated type differs from the frame type sent outside. Any frame type other than
    // "transcript_page" is sealed as events.
    const QString aad = frameType == u"transcript_page"
                            ? QStringLiteral("workspace.transcript.page")
                            : QStringLiteral("workspace.transcript.events");
    const QJsonObject enc = QJsonDocument::fromJson(sealEnvelope(bodyJson, aad, seq)).object();
    return text({{"type", frameType}, {"enc", enc}, {"seq", seq}});
}

// Until the next accepted hello, client envelopes count as failures and the sealing calls that use
// the session key must not be made. The device key and its id are kept.
QString SimulatedAgentCrypto::invalidate(const QString& reason) {
    m_key.reset();
    return text({{"type", "session_key_invalidated"}, {"reason", reason}});
}

// Returns the first unfinished upload with this id, or null. The pointer leads into `uploads`, so
// it must not be kept across a change to that list.
SimulatedAgentCrypto::Upload* SimulatedAgentCrypto::findUpload(const QString& uploadId) {
    for (Upload& u : uploads)
        if (u.uploadId == uploadId && !u.ended)
            return &u;
    return nullptr;
}

}  // namespace varnu::dev
