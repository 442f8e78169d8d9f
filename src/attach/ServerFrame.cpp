/*
 * Turns one JSON text from the server into a typed value in two steps. The decoding step reads the
 * known keys into optionals and yields nothing when the text doesn't fit. The ServerFrame
 * constructor then picks a variant alternative by the type string, and for output also by whether
 * plain content is there. It doesn't refuse a frame: a missing field gets a default or stays
 * absent.
 */
#include "attach/ServerFrame.h"

#include <QJsonValue>
#include <cmath>

#include "wire/JsonReader.h"
#include "wire/RecordText.h"

namespace varnu {

namespace {

// A frame's sequence number: a whole number a double holds exactly (at most 2^53 either
// way); a bigger integer reads as the double nearest to it.
struct FrameNumber {
    qint64 value = 0;
};

// The frame's members, each present one of its JSON type.
struct FrameMembers {
    RawServerFrame frame;
    static FrameMembers fromJson(const JsonReader& r);
};

}  // namespace

template <>
struct JsonCodec<FrameNumber> {
    static FrameNumber decode(const QJsonValue& v, const JsonPath& at) {
        const double d = v.toDouble();
        if (!v.isDouble() || std::floor(d) != d || std::abs(d) > 9007199254740992.0)
            DecodeError::fail(at, QStringLiteral("expected a whole number of at most 2^53"));
        return {qint64(d)};
    }
};

namespace {

FrameMembers FrameMembers::fromJson(const JsonReader& r) {
    FrameMembers m;
    RawServerFrame& f = m.frame;
    f.type = r.required<QString>("type");
    f.initialContent = r.optional<QString>("initialContent");
    f.content = r.optional<QString>("content");
    if (const std::optional<FrameNumber> seq = r.optional<FrameNumber>("seq"))
        f.seq = seq->value;
    f.code = r.optional<QString>("code");
    f.message = r.optional<QString>("message");
    f.agentStatus = r.optional<QString>("agentStatus");
    f.reason = r.optional<QString>("reason");
    f.enc = r.optional<EncBlock>("enc");
    return m;
}

}  // namespace

std::optional<RawServerFrame> RawServerFrame::decode(QByteArrayView json) {
    std::optional<FrameMembers> members = decodeIfFits<FrameMembers>(json.toByteArray());
    if (!members)
        return std::nullopt;
    return std::move(members->frame);
}

// The starting value covers each type that no branch below names, so an unknown kind of frame is
// carried along by its name.
ServerFrame::ServerFrame(const RawServerFrame& raw) : value(Ignored{raw.type}) {
    if (raw.type == QLatin1String("attached")) {
        value = Attached{raw.initialContent.value_or(QString()), raw.enc, raw.seq};
    } else if (raw.type == QLatin1String("output")) {
        if (raw.content)
            value = Output{*raw.content};
        else
            value = EncryptedOutput{};
    } else if (raw.type == QLatin1String("snapshot")) {
        // With both keys present content wins. With neither the text is empty, and an envelope is
        // still handed on.
        value = LateSnapshot{raw.content.value_or(raw.initialContent.value_or(QString())), raw.enc,
                             raw.seq};
    } else if (raw.type == QLatin1String("pong")) {
        value = Pong{raw.seq, raw.agentStatus};
    } else if (raw.type == QLatin1String("error")) {
        value = Error{raw.code.value_or(QStringLiteral("unknown")), raw.message};
    }
}

}  // namespace varnu
