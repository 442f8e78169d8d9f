#include "features/conversation/TranscriptFrame.h"

#include <cmath>

#include "wire/JsonReader.h"
#include "wire/RecordText.h"

namespace varnu {

namespace {

// A frame's sequence number: whole, within the range a double carries exactly.
struct FrameSeq {
    qint64 value = 0;
};

// The body as it came: any JSON value, read later by the model.
struct FrameBody {
    QJsonValue value;
};

}  // namespace

template <>
struct JsonCodec<FrameSeq> {
    static FrameSeq decode(const QJsonValue& v, const JsonPath& at) {
        const double d = v.isDouble() ? v.toDouble() : std::nan("");
        if (!std::isfinite(d) || d != std::trunc(d) || std::abs(d) > 9.0e15)
            DecodeError::fail(at, QStringLiteral("expected a whole number of at most 9e15"));
        return {qint64(d)};
    }
};

template <>
struct JsonCodec<FrameBody> {
    static FrameBody decode(const QJsonValue& v, const JsonPath&) { return {v}; }
};

TranscriptFrame TranscriptFrame::fromJson(const JsonReader& r) {
    TranscriptFrame f;
    f.type = r.required<QString>("type");
    if (std::optional<FrameBody> body = r.optional<FrameBody>("body"))
        f.body = std::move(body->value);
    f.enc = r.optional<EncBlock>("enc");
    if (const std::optional<FrameSeq> seq = r.optional<FrameSeq>("seq"))
        f.seq = seq->value;
    f.available = r.optional<bool>("available");
    f.reason = r.optional<QString>("reason");
    f.cliAgent = r.optional<QString>("cliAgent");
    return f;
}

std::optional<TranscriptFrame> TranscriptFrame::decode(const QByteArray& utf8) {
    return decodeIfFits<TranscriptFrame>(utf8);
}

std::optional<QJsonValue> TranscriptFrame::decodeBody(const QByteArray& utf8) {
    if (std::optional<FrameBody> body = decodeIfFits<FrameBody>(utf8))
        return std::move(body->value);
    return std::nullopt;
}

}  // namespace varnu
