#include "e2e/E2EFrames.h"

#include "e2e/E2EJsonText.h"
#include "wire/JsonReader.h"

namespace varnu {
namespace {
constexpr QLatin1StringView key(const char* s) {
    return QLatin1StringView(s);
}
}  // namespace

QByteArray E2EHelloFrame::toJsonText() const {
    return E2EJsonText()
        .string(key("type"), QStringLiteral("hello"))
        .string(key("deviceKid"), deviceKid)
        .string(key("devicePubB64"), devicePubB64)
        .finish();
}

QByteArray E2ESealedInputFrame::toJsonText() const {
    E2EJsonText text;
    text.string(key("type"), QStringLiteral("input"))
        .raw(key("enc"), enc.toJsonText())
        .integer(key("seq"), seq);
    return std::move(text).finish();
}

std::optional<E2EInboundFrame> E2EInboundFrame::decode(QByteArrayView text) {
    const std::optional<QJsonObject> object = e2eParseObject(text);
    if (!object)
        return std::nullopt;
    return e2eReadObject<E2EInboundFrame>(*object);
}

E2EInboundFrame E2EInboundFrame::fromJson(const JsonReader& r) {
    E2EInboundFrame f;
    f.type = r.value<QString>("type", {});
    f.seq = r.optional<qint64>("seq");
    f.code = r.optional<QString>("code");
    f.message = r.optional<QString>("message");
    f.reason = r.optional<QString>("reason");
    f.enc = r.optional<EncBlock>("enc");
    f.uploadId = r.optional<QString>("uploadId");
    f.salt = r.optional<QString>("salt");
    f.agentX25519Pub = r.optional<QString>("agentX25519Pub");
    f.sig = r.optional<QString>("sig");
    f.ts = r.optional<qint64>("ts");
    return f;
}

QByteArray E2EUploadBeginPayload::toJsonText() const {
    return E2EJsonText().string(key("filename"), filename).integer(key("size"), size).finish();
}

std::optional<E2EUploadAckPayload> E2EUploadAckPayload::decode(QByteArrayView text) {
    const std::optional<QJsonObject> object = e2eParseObject(text);
    if (!object)
        return std::nullopt;
    return e2eReadObject<E2EUploadAckPayload>(*object);
}

E2EUploadAckPayload E2EUploadAckPayload::fromJson(const JsonReader& r) {
    return {r.optional<QString>("path"), r.optional<QString>("relPath"),
            r.optional<QString>("error")};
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
