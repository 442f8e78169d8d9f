/*
 * Builds the JSON text of outbound frames and payloads and reads the inbound ones. Writers add
 * their keys one at a time through E2EJsonText. On the way in, decode() hands the bytes to
 * e2eDecodeText, and fromJson() fills the struct through a constant table that binds each key to
 * one member. The last two functions map the agent's invalidation reasons to an enum and back.
 */
#include "e2e/E2EFrames.h"

#include "e2e/E2EJsonText.h"
#include "wire/JsonFields.h"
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
    // The envelope is already JSON text, so it goes in through raw(); string() would make it a
    // quoted value instead of an object.
    text.string(key("type"), QStringLiteral("input"))
        .raw(key("enc"), enc.toJsonText())
        .integer(key("seq"), seq);
    // The builder is a named object here, not a temporary as in the hello frame, so it is moved
    // into finish() and must not be used afterwards.
    return std::move(text).finish();
}

std::optional<E2EInboundFrame> E2EInboundFrame::decode(QByteArrayView text) {
    return e2eDecodeText<E2EInboundFrame>(text);
}

// `type` takes the jsonMemberOr form because it is a plain QString with no way to hold "missing".
// A key added only here still gets read: the quick scan stops at a key it does not know, and its
// caller then uses the full parser.
constexpr JsonField<E2EInboundFrame> kE2EInboundFrameFields[] = {
    jsonMemberOr<&E2EInboundFrame::type>("type"),
    jsonMember<&E2EInboundFrame::seq>("seq"),
    jsonMember<&E2EInboundFrame::code>("code"),
    jsonMember<&E2EInboundFrame::message>("message"),
    jsonMember<&E2EInboundFrame::reason>("reason"),
    jsonMember<&E2EInboundFrame::enc>("enc"),
    jsonMember<&E2EInboundFrame::uploadId>("uploadId"),
    jsonMember<&E2EInboundFrame::salt>("salt"),
    jsonMember<&E2EInboundFrame::agentX25519Pub>("agentX25519Pub"),
    jsonMember<&E2EInboundFrame::sig>("sig"),
    jsonMember<&E2EInboundFrame::ts>("ts"),
};

constexpr JsonFields<E2EInboundFrame> kE2EInboundFrameJson{kE2EInboundFrameFields};

E2EInboundFrame E2EInboundFrame::fromJson(const JsonReader& r) {
    return kE2EInboundFrameJson.read(r);
}

QByteArray E2EUploadBeginPayload::toJsonText() const {
    return E2EJsonText().string(key("filename"), filename).integer(key("size"), size).finish();
}

std::optional<E2EUploadAckPayload> E2EUploadAckPayload::decode(QByteArrayView text) {
    return e2eDecodeText<E2EUploadAckPayload>(text);
}

constexpr JsonField<E2EUploadAckPayload> kE2EUploadAckPayloadFields[] = {
    jsonMember<&E2EUploadAckPayload::path>("path"),
    jsonMember<&E2EUploadAckPayload::relPath>("relPath"),
    jsonMember<&E2EUploadAckPayload::error>("error"),
};

constexpr JsonFields<E2EUploadAckPayload> kE2EUploadAckPayloadJson{kE2EUploadAckPayloadFields};

E2EUploadAckPayload E2EUploadAckPayload::fromJson(const JsonReader& r) {
    return kE2EUploadAckPayloadJson.read(r);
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

// Not a full inverse of the parser: a raw reason it does not know comes back as "unknown", so the
// agent's own wording is lost on the round trip.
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
