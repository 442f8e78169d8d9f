/*
 * Turns UTF-8 JSON into transcript frames and bodies. TranscriptRead::of decodes the frame first,
 * then reads a clear body at once; a frame with `enc` keeps its body unread, and the text opened
 * from it goes through OpenedBody::of instead. Both paths end in TranscriptBody::read. Frame
 * members go through the reader's typed calls, while the body is read leniently, so an odd body
 * member falls back to its default.
 */
#include "features/conversation/TranscriptFrame.h"

#include <QJsonObject>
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
        // A value that is not a number has become NaN, so this one test refuses it together with
        // 1.5 and 1e16. What passes converts to qint64 exactly.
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

std::optional<TranscriptBody> TranscriptBody::read(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject body = value.toObject();
    TranscriptBody out;
    out.events = TranscriptEvent::list(body.value(QLatin1StringView("events")));
    const auto isTrue = [&body](QLatin1StringView key) {
        // A missing key gives Undefined, so like null, 1 or "true" it counts as false.
        const QJsonValue v = body.value(key);
        return v.isBool() && v.toBool();
    };
    out.reset = isTrue(QLatin1StringView("reset"));
    out.hasMore = isTrue(QLatin1StringView("hasMore"));
    const QJsonValue start = body.value(QLatin1StringView("start"));
    if (start.isDouble()) {
        const double d = std::trunc(start.toDouble());
        // 12.7 becomes 12. The upper bound is strict because the literal is 2^63, one past the
        // largest qint64; a value out of range leaves `start` at 0.
        if (std::isfinite(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
            out.start = qint64(d);
    }
    return out;
}

TranscriptRead TranscriptRead::of(const QByteArray& utf8) {
    TranscriptRead out;
    out.frame = TranscriptFrame::decode(utf8);
    if (out.frame && !out.frame->enc) {
        out.body = TranscriptBody::read(out.frame->body);
        out.frame->body = QJsonValue::Undefined;  // read: let the document go here
    }
    return out;
}

OpenedBody OpenedBody::of(const QByteArray& utf8) {
    OpenedBody out;
    if (std::optional<QJsonValue> value = TranscriptFrame::decodeBody(utf8)) {
        // Set before the body is read, so `[]` gives `json` true with no body.
        out.json = true;
        out.body = TranscriptBody::read(*value);
    }
    return out;
}

}  // namespace varnu
