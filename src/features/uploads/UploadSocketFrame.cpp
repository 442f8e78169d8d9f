/*
 * Sorts one text frame from the upload socket into the variant's alternatives. The frame is parsed
 * loosely first, and its "type" picks the branch. An acknowledgement alone is then decoded a
 * second time, strictly, from the same bytes, while its enc and seq come from the loose parse.
 * Input that fails a step ends as Ignored.
 */
#include "features/uploads/UploadSocketFrame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "wire/Wire.h"
#include "wire/WireUploads.h"

namespace varnu {

namespace {
// A missing key and a value that isn't a string both give nullopt; "" stays a present, empty
// string. So {"type":"error","code":5} becomes an Error without a code.
std::optional<QString> stringAt(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
}  // namespace

UploadSocketFrame UploadSocketFrame::decode(const QByteArray& utf8) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {Ignored{}};
    const QJsonObject o = doc.object();
    const std::optional<QString> type = stringAt(o, QLatin1StringView("type"));
    if (!type)
        return {Ignored{}};
    if (*type == u"attached")
        return {Attached{}};
    if (*type == u"error")
        return {Error{stringAt(o, QLatin1StringView("code"))}};
    if (*type != u"upload_ack")
        return {Ignored{}};
    UploadAck plain;
    try {
        plain = Wire::decodeStrict<UploadAck>(utf8);
    } catch (const DecodeError&) {
        return {Ignored{}};
    }
    if (plain.uploadId.isEmpty())
        return {Ignored{}};
    UploadAckFrame ack{plain.uploadId, plain.path, plain.relPath, plain.error, {}, 0};
    const QJsonValue enc = o.value(QLatin1StringView("enc"));
    // A null enc counts as absent, since a present one makes a plain transfer fail as unreadable.
    if (!enc.isUndefined() && !enc.isNull()) {
        // A QJsonDocument holds only an object or an array, so a scalar is wrapped in an array and
        // the brackets are cut off: "ab" becomes ["ab"], then "ab" with its quotes.
        ack.enc =
            enc.isObject() ? QJsonDocument(enc.toObject()).toJson(QJsonDocument::Compact)
            : enc.isArray()
                ? QJsonDocument(enc.toArray()).toJson(QJsonDocument::Compact)
                : QJsonDocument(QJsonArray{enc}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    }
    const QJsonValue seq = o.value(QLatin1StringView("seq"));
    if (seq.isDouble()) {
        if (const std::optional<qint64> n = checkedInt64(seq.toDouble()))
            ack.seq = *n;
    }
    return {Ack{std::move(ack)}};
}

}  // namespace varnu
