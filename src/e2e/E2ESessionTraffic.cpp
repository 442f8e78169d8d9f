// The traffic half of E2ESession: inbound dispatch, sealing and opening, typed input, and
// sealed uploads.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "e2e/E2EAAD.h"
#include "e2e/E2ECrypto.h"
#include "e2e/E2EEncoding.h"
#include "e2e/E2EFrameScan.h"
#include "e2e/E2ESession.h"
#include "e2e/E2EUploadError.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/GcmKey.h"
#include "platform/Graphemes.h"
#include "wire/WireUploads.h"

namespace varnu {

// The scanner may leave the decoded ciphertext in `m_openScratch`; `ctDecoded` travels with the
// frame down to `open` so the Base64 isn't decoded twice. The scratch belongs to this frame only
// until the next one overwrites it, so the frame has to be opened within this call. Text that
// neither reader takes as a frame passes through.
E2EInbound E2ESession::receive(QByteArrayView utf8) {
    // Output frames carry 22 KB of Base64: read the plain common form as it comes, decoding
    // the payload on the way, and only hand anything else to the full JSON parser.
    bool ctDecoded = false;
    std::optional<E2EInboundFrame> frame =
        e2eScanSimpleFrameDecodingPayload(utf8, m_openScratch, ctDecoded);
    if (!frame)
        frame = E2EInboundFrame::decode(utf8);
    if (!frame)
        return E2EInbound::passthrough();
    return dispatch(*frame, ctDecoded);
}

E2EInbound E2ESession::receive(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return receive(QByteArrayView(utf8));
}

// Key exchange frames are consumed here. A refusal or a rejected device fails the channel and
// still passes through, so the caller sees that frame too; unknown types pass through untouched.
E2EInbound E2ESession::dispatch(const E2EInboundFrame& frame, bool ctDecoded) {
    const QString& type = frame.type;
    if (type == QLatin1String("session_key"))
        return handleSessionKey(frame);
    if (type == QLatin1String("session_key_invalidated"))
        return handleInvalidated(frame);
    if (type == QLatin1String("session_key_refused")) {
        fail(E2EBlock::sessionKeyRefused(frame.reason.value_or(QStringLiteral("agent_error")),
                                         frame.message));
        return E2EInbound::passthrough();
    }
    if (type == QLatin1String("error")) {
        if (frame.code == QStringLiteral("device_not_registered"))
            fail(E2EBlock::of(E2EBlock::Kind::deviceRejected));
        return E2EInbound::passthrough();
    }
    if (type == QLatin1String("output"))
        return handleOutput(frame, ctDecoded);
    if (type == QLatin1String("upload_ack"))
        return handleUploadAck(frame, ctDecoded);
    return E2EInbound::passthrough();
}

E2EInbound E2ESession::handleOutput(const E2EInboundFrame& frame, bool ctDecoded) {
    // Cleartext is dropped rather than shown, so the output handed on has been opened under the
    // session key.
    if (!frame.enc)
        return E2EInbound::dropped(
            QStringLiteral("cleartext output frame on an encrypted workspace"));
    // The number is part of the authenticated data, so a missing one, taken as 0, opens only if
    // the agent sealed under 0.
    const qint64 seq = frame.seq.value_or(0);
    try {
        QByteArray plaintext =
            open(*frame.enc, QLatin1String(E2EAAD::kOutputChunk), seq, ctDecoded);
        // A success wipes the record, so only failures with no good frame in between add up.
        m_openFailures.clear();
        return E2EInbound::output(std::move(plaintext));
    } catch (const std::exception&) {
        return E2EInbound::dropped(noteOpenFailure(QStringLiteral("output chunk seq %1").arg(seq)));
    }
}

E2EInbound E2ESession::handleUploadAck(const E2EInboundFrame& frame, bool ctDecoded) {
    if (!frame.enc)
        return E2EInbound::passthrough();
    const qint64 seq = frame.seq.value_or(0);
    E2EUploadReceipt receipt;
    receipt.uploadId = frame.uploadId.value_or(QString());
    std::optional<E2EUploadAckPayload> payload;
    // A failed open throws and an unreadable payload decodes to nothing; both leave `payload`
    // empty and share the path below.
    try {
        const QByteArray plaintext =
            open(*frame.enc, QLatin1String(E2EAAD::kUploadAck), seq, ctDecoded);
        m_openFailures.clear();
        payload = E2EUploadAckPayload::decode(plaintext);
    } catch (const std::exception&) {
    }
    if (!payload) {
        noteOpenFailure(QStringLiteral("upload ack seq %1").arg(seq));
        // The upload id comes from the unsealed part of the frame, so even an unreadable receipt
        // can be matched to its upload.
        receipt.unreadable = true;
        return E2EInbound::uploadAck(receipt);
    }
    receipt.path = payload->path;
    receipt.relPath = payload->relPath;
    receipt.error = payload->error;
    return E2EInbound::uploadAck(receipt);
}

// Counts failures in a sliding window of 10 s. Failures at 0, 2, 4, 6 and 8 s reach five and fail
// the channel; with the last at 11 s instead, the first has expired and four remain. Answers
// `what` unchanged, for use as the drop reason.
QString E2ESession::noteOpenFailure(const QString& what) {
    const qint64 now = nowMs();
    m_openFailures.removeIf([&](qint64 at) { return now - at > kOpenFailureWindow.count(); });
    m_openFailures.append(now);
    E2ELog::note(QStringLiteral("could not open ") + what +
                 QStringLiteral(" (%1 in the last 10s)").arg(m_openFailures.size()));
    // Without a key every open fails, as for output arriving during a re-handshake; that mustn't
    // end the exchange in progress.
    if (m_openFailures.size() >= kMaxOpenFailures && m_sessionKey)
        fail(E2EBlock::of(E2EBlock::Kind::channelUnusable));
    return what;
}

QByteArray E2ESession::open(const EncBlock& enc, const QString& type, qint64 seq) const {
    return open(enc, type, seq, false);
}

// Checks envelope, key and sizes in that order before touching the cipher, and throws at the first
// that doesn't hold. `ctDecoded` vouches only for the ciphertext, so the nonce is decoded each
// time. The plaintext gets a buffer of its own because the scratch buffers are overwritten by the
// next frame.
QByteArray E2ESession::open(const EncBlock& enc, const QString& type, qint64 seq,
                            bool ctDecoded) const {
    if (enc.v != EncBlock::kVersion || enc.alg != QLatin1String(EncBlock::kAlgorithm))
        throw E2ECryptoError(E2ECryptoError::Code::unsupportedEnvelope);
    if (!m_sessionKey)
        throw E2ECryptoError(E2ECryptoError::Code::notReady);
    bool decoded = e2eBase64DecodeInto(enc.nonce, m_nonceScratch);
    if (decoded && !ctDecoded)
        decoded = e2eBase64DecodeInto(enc.ct, m_openScratch);
    // A ciphertext of exactly the tag is an empty plaintext, which the agent may seal.
    if (!decoded || m_nonceScratch.size() != Crypto::kGcmNonceSize ||
        m_openScratch.size() < Crypto::kGcmTagSize)
        throw E2ECryptoError(E2ECryptoError::Code::malformed);
    QByteArray plaintext;
    AadBuffer aadBytes;
    m_cipher->open(m_nonceScratch, m_openScratch, aad(m_aadFromAgent, type, seq, aadBytes),
                   plaintext);
    return plaintext;
}

// Seals `plaintext` under the client-to-agent data with a fresh nonce, which it answers in
// `nonce`: the ciphertext followed by the tag.
QByteArray E2ESession::sealed(const QByteArray& plaintext, const QString& type, qint64 seq,
                              QByteArray& nonce) const {
    if (!m_sessionKey)
        throw E2ECryptoError(E2ECryptoError::Code::notReady);
    nonce = freshNonce();
    AadBuffer aadBytes;
    const QByteArrayView aadView = aad(m_aadToAgent, type, seq, aadBytes);
    // Wraps the buffer without copying it; it outlives the call.
    return sealPayload(*m_sessionKey, nonce, plaintext,
                       QByteArray::fromRawData(aadView.data(), aadView.size()));
}

namespace {

// The decimal digits of `value`, written into `buffer` without an allocation.
QByteArrayView decimal(qint64 value, std::array<char, 24>& buffer) {
    // The longest value, the lowest qint64, takes 20 characters with its sign, so 24 suffice; the
    // view points into the caller's array.
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return QByteArrayView(buffer.data(), end - buffer.data());
}

}  // namespace

// Appends type, bar and number to a head made in the constructor: type "x" with sequence 7 adds
// "x|7". The view points into `out` and dies with it. Both ends must build identical bytes or the
// open fails.
QByteArrayView E2ESession::aad(const QByteArray& head, QStringView type, qint64 seq,
                               AadBuffer& out) {
    std::array<char, 24> digits;
    const QByteArrayView number = decimal(seq, digits);
    out.clear();
    out.append(head.constData(), head.size());
    // The types are ASCII names, copied as they are; anything else goes through UTF-8.
    const bool ascii =
        std::all_of(type.begin(), type.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        for (const QChar c : type)
            out.append(char(c.unicode()));
    } else {
        const QByteArray utf8 = type.toUtf8();
        out.append(utf8.constData(), utf8.size());
    }
    out.append('|');
    out.append(number.data(), number.size());
    return QByteArrayView(out.constData(), out.size());
}

EncBlock E2ESession::seal(const QByteArray& plaintext, const QString& type, qint64 seq) const {
    QByteArray nonce;
    const QByteArray ct = sealed(plaintext, type, seq, nonce);
    EncBlock block;
    block.v = EncBlock::kVersion;
    block.alg = QLatin1String(EncBlock::kAlgorithm);
    block.nonce = e2eBase64(nonce);
    block.ct = e2eBase64(ct);
    block.kid = m_identity.kidB64;
    return block;
}

QByteArray E2ESession::freshNonce() const {
    // Random nonces are drawn from the system source a batch at a time: each draw costs a
    // system call, as much as sealing a small frame. Every nonce is still used once.
    constexpr qsizetype kBatch = 64 * Crypto::kGcmNonceSize;
    // The buffer starts empty, so the first call draws a batch; it serves 64 nonces and the 65th
    // call draws again.
    if (m_nonceAt + Crypto::kGcmNonceSize > m_nonces.size()) {
        m_nonces = Crypto::randomBytes(kBatch);
        m_nonceAt = 0;
    }
    const QByteArray nonce = m_nonces.mid(m_nonceAt, Crypto::kGcmNonceSize);
    // Moved on before the nonce is used, so one whose sealing later throws isn't handed out again;
    // a GCM nonce repeated under one key would break its protection.
    m_nonceAt += Crypto::kGcmNonceSize;
    return nonce;
}

QByteArray E2ESession::sealedInputFrame(const QByteArray& plaintext, qint64 seq) const {
    QByteArray nonce;
    const QByteArray ct = sealed(plaintext, QLatin1String(E2EAAD::kInput), seq, nonce);
    // The kid is Base64 of our own key id: nothing in it needs escaping.
    static constexpr QByteArrayView head(
        R"({"type":"input","enc":{"v":1,"alg":"x25519-hkdf-aes256gcm","nonce":")");
    static constexpr QByteArrayView middle(R"(","ct":")");
    static constexpr QByteArrayView kidStart(R"(","salt":"","kid":")");
    std::array<char, 24> digits;
    const QByteArrayView number = decimal(seq, digits);
    static constexpr QByteArrayView seqStart(R"("},"seq":)");
    const qsizetype kidLength = m_identity.kidB64.size();
    const qsizetype nonceLength = e2eBase64Length(nonce.size());
    const qsizetype ctLength = e2eBase64Length(ct.size());
    // The buffer starts uninitialised, so the lengths added here must match the writes below
    // exactly, the final 1 being the closing brace; a piece added to one side must be added to the
    // other.
    QByteArray frame(head.size() + nonceLength + middle.size() + ctLength + kidStart.size() +
                         kidLength + seqStart.size() + number.size() + 1,
                     Qt::Uninitialized);
    char* out = frame.data();
    const auto put = [&out](QByteArrayView text) {
        std::memcpy(out, text.data(), size_t(text.size()));
        out += text.size();
    };
    put(head);
    e2eBase64Into(nonce, out);
    out += nonceLength;
    put(middle);
    e2eBase64Into(ct, out);
    out += ctLength;
    put(kidStart);
    for (QChar c : m_identity.kidB64)
        *out++ = char(c.unicode());
    put(seqStart);
    put(number);
    *out = '}';
    return frame;
}

QByteArray E2ESession::sealPayload(const QByteArray& key, const QByteArray& nonce,
                                   const QByteArray& plaintext, const QByteArray& aad) const {
    // The installed key's cipher is set up once; a key from elsewhere gets its own.
    if (m_cipher && m_sessionKey && key == *m_sessionKey) {
        // Reused once the caller has let go of the previous answer.
        m_sealScratch.resize(plaintext.size() + Crypto::kGcmTagSize);
        // `data()` detaches if an earlier answer still shares the storage, so that answer isn't
        // overwritten; the extra tag size leaves room for ciphertext plus tag.
        m_cipher->seal(nonce, plaintext, aad, m_sealScratch.data());
        return m_sealScratch;
    }
    return E2ECrypto::seal(plaintext, key, nonce, aad);
}

// ---- typed input -------------------------------------------------------------------------

void E2ESession::sendInput(const QString& text) {
    if (m_finished || m_currentState.isFailed())
        return;
    const QByteArray bytes = e2eUtf8(text);
    if (m_sessionKey) {
        sealAndSendInput(bytes);
        return;
    }
    m_queued.append(bytes);
    m_queuedBytes += bytes.size();
    const E2EChannelState holding = E2EChannelState::holdingInput(m_queuedBytes);
    // Each growth beyond 2048 bytes gives a new state: 2000 held bytes stay quiet, 100 more
    // publish 2100. Empty text adds nothing and isn't announced again.
    if (m_queuedBytes > kHeldInputNoticeBytes && !(m_currentState == holding))
        publish(holding);
}

void E2ESession::sealAndSendInput(const QByteArray& bytes) {
    // Taken before sealing and not given back on failure, so no number is used twice under one
    // key.
    const qint64 seq = ++m_txSeq;
    try {
        emitFrame(sealedInputFrame(bytes, seq));
        m_consecutiveSealFailures = 0;
    } catch (const std::exception&) {
        ++m_consecutiveSealFailures;
        E2ELog::note(
            QStringLiteral("input seal failed (%1 consecutive)").arg(m_consecutiveSealFailures));
        // One failure leaves the channel up; the second in a row ends it, and a success in between
        // resets the count.
        if (m_consecutiveSealFailures >= 2)
            fail(E2EBlock::of(E2EBlock::Kind::cryptoFailing));
    }
}

void E2ESession::flushQueue() {
    // Emptied first, because a failing seal can run `fail`, which clears `m_queued`, while this
    // loop goes on over its own list; the chunks left then find no key and aren't sent.
    const QList<QByteArray> held = std::exchange(m_queued, {});
    m_queuedBytes = 0;
    for (const QByteArray& chunk : held)
        sealAndSendInput(chunk);
}

// ---- sealed uploads ----------------------------------------------------------------------

QCoro::Task<QString> E2ESession::upload(QString filename, QByteArray bytes, QString uploadId,
                                        std::function<qint64()> unsent) {
    // The coroutine is static and owns its arguments, so they outlast the caller's and the session
    // may be deleted while it waits.
    return runUpload(QPointer<E2ESession>(this), std::move(filename), std::move(bytes),
                     std::move(uploadId), std::move(unsent));
}

QCoro::Task<QString> E2ESession::runUpload(QPointer<E2ESession> self, QString filename,
                                           QByteArray bytes, QString uploadId,
                                           std::function<qint64()> unsent) {
    // These checks come before the first frame, so a refused upload queues nothing and uses no
    // sequence number.
    if (!self->m_sessionKey)
        throw E2EUploadError::notReady();
    if (bytes.size() > E2EUploadError::kMaxBytes)
        throw E2EUploadError::tooLarge();
    if (filename.isEmpty() || filename.contains(u'/') || filename == QLatin1String("..") ||
        graphemeCount(filename) > kMaxFilenameLength)
        throw E2EUploadError::invalidName();

    const qint64 length = bytes.size();
    // Rounds up: 40000 bytes give 3 chunks, of 16384, 16384 and 7232 bytes. An empty file gives 0,
    // raised to 1, so one empty chunk is sent.
    const qint64 chunkCount =
        std::max<qint64>(1, (length + kUploadChunkSize - 1) / kUploadChunkSize);
    const QByteArray payload = E2EUploadBeginPayload{filename, length}.toJsonText();

    // Seals `plain` as the next frame of this upload and sends it.
    const auto sendSealed = [&self, &uploadId](SealedUploadFrame<EncBlock> frame,
                                               const QByteArray& plain, const char* aad) {
        // Shares the counter with typed input, so a key pressed during a pause takes the number
        // between two chunks.
        const qint64 seq = ++self->m_txSeq;
        frame.uploadId = uploadId;
        // Throws if the key was dropped during a pause, which ends the upload without an end
        // frame.
        frame.enc = self->seal(plain, QLatin1String(aad), seq);
        frame.seq = seq;
        self->emitFrame(frame.text());
    };
    sendSealed({.kind = SealedUploadKind::begin, .chunkCount = chunkCount}, payload,
               E2EAAD::kUploadBegin);

    for (qint64 i = 0; i < chunkCount; ++i) {
        sendSealed({.kind = SealedUploadKind::chunk, .chunkIndex = i},
                   bytes.mid(i * kUploadChunkSize, kUploadChunkSize), E2EAAD::kUploadChunk);
        if (unsent && unsent() > kMaxUnsentUploadBytes) {
            QCoro::Task<> room = roomToSend(unsent);
            co_await std::move(room);
            // The wait may outlast the session, so `self` is tested before its next use.
            if (!self)
                throw Cancelled();
        }
        // The first 39 chunks go without this pause; a file of 64 chunks waits after each of the
        // last 25, about 1.1 s in all.
        if (i + 1 >= kUploadPaceFromChunk) {
            Clock* clock = &self->m_clock;
            co_await clock->sleep(kUploadPause);
            if (!self)
                throw Cancelled();
        }
    }
    self->emitFrame(UploadFrame::end(uploadId).text());
    co_return uploadId;
}

}  // namespace varnu
