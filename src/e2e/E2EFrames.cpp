#include "e2e/E2EFrames.h"

#include "e2e/E2EJsonText.h"

namespace varnu {
namespace {
constexpr QLatin1StringView k(const char* s) {
    return QLatin1StringView(s);
}
}  // namespace

QByteArray E2EHelloFrame::toJsonText() const {
    return E2EJsonText()
        .string(k("type"), QStringLiteral("hello"))
        .string(k("deviceKid"), deviceKid)
        .string(k("devicePubB64"), devicePubB64)
        .finish();
}

QByteArray E2ESealedInputFrame::toJsonText() const {
    E2EJsonText text;
    text.string(k("type"), QStringLiteral("input"))
        .raw(k("enc"), enc.toJsonText())
        .integer(k("seq"), seq);
    return std::move(text).finish();
}

std::optional<E2EInboundFrame> E2EInboundFrame::decode(QByteArrayView text) {
    const std::optional<QJsonObject> object = e2eParseObject(text);
    if (!object)
        return std::nullopt;
    E2EJsonMembers m{*object};
    E2EInboundFrame f;
    f.type = m.string(k("type")).value_or(QString());
    f.seq = m.integer(k("seq"));
    f.code = m.string(k("code"));
    f.message = m.string(k("message"));
    f.reason = m.string(k("reason"));
    if (const std::optional<QJsonObject> enc = m.object_(k("enc"))) {
        f.enc = EncBlock::fromJson(*enc);
        if (!f.enc)
            return std::nullopt;
    }
    f.uploadId = m.string(k("uploadId"));
    f.salt = m.string(k("salt"));
    f.agentX25519Pub = m.string(k("agentX25519Pub"));
    f.sig = m.string(k("sig"));
    f.ts = m.integer(k("ts"));
    if (!m.ok)
        return std::nullopt;
    return f;
}

QByteArray E2EUploadBeginPayload::toJsonText() const {
    return E2EJsonText().string(k("filename"), filename).integer(k("size"), size).finish();
}

std::optional<E2EUploadAckPayload> E2EUploadAckPayload::decode(QByteArrayView text) {
    const std::optional<QJsonObject> object = e2eParseObject(text);
    if (!object)
        return std::nullopt;
    E2EJsonMembers m{*object};
    E2EUploadAckPayload p{m.string(k("path")), m.string(k("relPath")), m.string(k("error"))};
    if (!m.ok)
        return std::nullopt;
    return p;
}

E2EInvalidationReason e2eInvalidationReason(const std::optional<QString>& raw) {
    if (!raw)
        return E2EInvalidationReason::unknown;
    if (*raw == QLatin1String("mac_fail"))
        return E2EInvalidationReason::macFail;
    if (*raw == QLatin1String("unknown_kid"))
        return E2EInvalidationReason::unknownKid;
    if (*raw == QLatin1String("salt_drift"))
        return E2EInvalidationReason::saltDrift;
    return E2EInvalidationReason::unknown;
}

QString e2eInvalidationReasonRaw(E2EInvalidationReason reason) {
    switch (reason) {
        case E2EInvalidationReason::macFail:
            return QStringLiteral("mac_fail");
        case E2EInvalidationReason::unknownKid:
            return QStringLiteral("unknown_kid");
        case E2EInvalidationReason::saltDrift:
            return QStringLiteral("salt_drift");
        case E2EInvalidationReason::unknown:
            break;
    }
    return QStringLiteral("unknown");
}

}  // namespace varnu
