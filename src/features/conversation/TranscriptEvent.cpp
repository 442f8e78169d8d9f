/*
 * Decodes transcript events from JSON values without ever reporting an error: a value of the wrong
 * type is treated as if it were absent. `list` walks an array and keeps what `fromJson` accepts;
 * `fromJson` reads the flat fields itself and passes the nested tool and result objects to their
 * own readers. The small typed getters at the top decide what counts as present, and they differ
 * in whether an empty string or a fractional number does.
 */
#include "features/conversation/TranscriptEvent.h"

#include <QJsonArray>
#include <cmath>
#include <limits>

namespace varnu {

namespace {

// A missing key yields an undefined value, which fails the same test as null or a number. An empty
// string is kept, so callers can tell "" from absent.
std::optional<QString> optionalString(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// Inside tool calls and results an empty string reads as absent.
std::optional<QString> nonEmptyString(const QJsonObject& o, QLatin1StringView key) {
    std::optional<QString> s = optionalString(o, key);
    if (s && s->isEmpty())
        return std::nullopt;
    return s;
}

// Only a JSON true counts; 1 and "true" read as false.
bool flag(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    return v.isBool() && v.toBool();
}

// A whole number within the 64-bit range; anything else is absent.
std::optional<qint64> wholeNumber(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d))
        return std::nullopt;
    // The upper bound is exclusive because 2^63 itself does not fit, while the lower bound -2^63
    // does. Converting a double outside the range would be undefined behavior.
    if (d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        return std::nullopt;
    return qint64(d);
}

// A number truncated toward zero; out of the 64-bit range it is absent.
std::optional<qint64> truncatedNumber(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    // Truncating before the range check lets fractions through: 12.9 gives 12, where `wholeNumber`
    // gives nothing.
    const double d = std::trunc(v.toDouble());
    if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        return std::nullopt;
    return qint64(d);
}

TranscriptEvent::ToolCall toolCall(const QJsonObject& o) {
    TranscriptEvent::ToolCall call;
    call.id = nonEmptyString(o, QLatin1StringView("id")).value_or(QString());
    call.name = nonEmptyString(o, QLatin1StringView("name")).value_or(QString());
    const QJsonValue input = o.value(QLatin1StringView("input"));
    // Any other kind of input, such as an array or a string, leaves the call with an empty map;
    // the call itself is still kept.
    if (input.isObject()) {
        const QJsonObject in = input.toObject();
        TranscriptEvent::ToolInput::Map read;
        for (auto it = in.begin(); it != in.end(); ++it)
            read.emplace(it.key(), JSONValue::fromQJsonValue(it.value()));
        call.input = std::move(read);
    }
    return call;
}

std::vector<QStringList> patch(const QJsonValue& value) {
    std::vector<QStringList> hunks;
    if (!value.isArray())
        return hunks;
    for (const QJsonValue& h : value.toArray()) {
        const QJsonValue lines = h.toObject().value(QLatin1StringView("lines"));
        // A malformed hunk is skipped without losing its neighbors. The lookup above is harmless
        // on a non-object, since `toObject` then returns an empty object.
        if (!h.isObject() || !lines.isArray())
            continue;
        QStringList hunk;
        for (const QJsonValue& line : lines.toArray()) {
            if (line.isString() && !line.toString().isEmpty())
                hunk.append(line.toString());
        }
        // Added even when no line survived the filter, so a patch can hold empty hunks and still
        // count as non-empty in `isEdit`.
        hunks.push_back(std::move(hunk));
    }
    return hunks;
}

TranscriptEvent::ToolResult toolResult(const QJsonObject& o) {
    TranscriptEvent::ToolResult r;
    r.patch = patch(o.value(QLatin1StringView("patch")));
    r.isError = flag(o, QLatin1StringView("isError"));
    r.toolUseId = nonEmptyString(o, QLatin1StringView("toolUseId")).value_or(QString());
    r.content = nonEmptyString(o, QLatin1StringView("content"));
    r.filePath = nonEmptyString(o, QLatin1StringView("filePath"));
    r.stdoutText = nonEmptyString(o, QLatin1StringView("stdout"));
    r.stderrText = nonEmptyString(o, QLatin1StringView("stderr"));
    return r;
}

}  // namespace

std::optional<TranscriptEvent> TranscriptEvent::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QLatin1StringView("id"));
    // The id is the one required field, so it is checked before anything else is decoded.
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;

    TranscriptEvent e;
    e.id = id.toString();
    // For role and kind, absent and empty become the same empty string; the optional fields below
    // keep the two apart.
    e.role = optionalString(o, QLatin1StringView("role")).value_or(QString());
    e.kind = optionalString(o, QLatin1StringView("kind")).value_or(QString());
    e.at = optionalString(o, QLatin1StringView("at"));
    e.text = optionalString(o, QLatin1StringView("text"));
    e.notice = optionalString(o, QLatin1StringView("notice"));
    e.meta = flag(o, QLatin1StringView("meta"));
    e.sidechain = flag(o, QLatin1StringView("sidechain"));
    // Must be a whole number: 10.5 falls back to 0, whereas the image size below would become 10.
    e.truncated = wholeNumber(o.value(QLatin1StringView("truncated"))).value_or(0);
    const QJsonValue tool = o.value(QLatin1StringView("tool"));
    // Presence depends on the object alone: an empty one still sets the part, with an empty id and
    // name.
    if (tool.isObject())
        e.tool = toolCall(tool.toObject());
    const QJsonValue result = o.value(QLatin1StringView("result"));
    if (result.isObject())
        e.result = toolResult(result.toObject());
    const QJsonValue image = o.value(QLatin1StringView("image"));
    if (image.isObject()) {
        const QJsonObject im = image.toObject();
        e.imageType = nonEmptyString(im, QLatin1StringView("mediaType"));
        e.imageBytes = truncatedNumber(im.value(QLatin1StringView("bytes")));
    }
    return e;
}

std::vector<TranscriptEvent> TranscriptEvent::list(const QJsonValue& events) {
    std::vector<TranscriptEvent> out;
    if (!events.isArray())
        return out;
    const QJsonArray array = events.toArray();
    // An upper bound, as rejected elements leave the result shorter than the array.
    out.reserve(size_t(array.size()));
    for (const QJsonValue& element : array) {
        if (std::optional<TranscriptEvent> e = fromJson(element))
            out.push_back(std::move(*e));
    }
    return out;
}

}  // namespace varnu
