#include "attach/ServerFrame.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

namespace varnu {

namespace {

struct Reader {
    const QJsonObject& object;
    bool ok = true;

    std::optional<QString> string(const char* key) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            ok = false;
            return std::nullopt;
        }
        return v.toString();
    }

    std::optional<qint64> integer(const char* key) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        const double d = v.toDouble();
        if (!v.isDouble() || std::floor(d) != d || std::abs(d) > 9007199254740992.0) {
            ok = false;
            return std::nullopt;
        }
        return qint64(d);
    }

    std::optional<EncBlock> envelope(const char* key) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        auto block = v.isObject() ? EncBlock::fromJson(v.toObject()) : std::nullopt;
        if (!block)
            ok = false;
        return block;
    }
};

}  // namespace

std::optional<RawServerFrame> RawServerFrame::decode(QByteArrayView json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue type = object.value(QLatin1String("type"));
    if (!type.isString())
        return std::nullopt;
    Reader r{object};
    RawServerFrame f;
    f.type = type.toString();
    f.initialContent = r.string("initialContent");
    f.content = r.string("content");
    f.seq = r.integer("seq");
    f.code = r.string("code");
    f.message = r.string("message");
    f.agentStatus = r.string("agentStatus");
    f.reason = r.string("reason");
    f.enc = r.envelope("enc");
    if (!r.ok)
        return std::nullopt;
    return f;
}

ServerFrame::ServerFrame(const RawServerFrame& raw) : value(Ignored{raw.type}) {
    if (raw.type == QLatin1String("attached")) {
        value = Attached{raw.initialContent.value_or(QString()), raw.enc, raw.seq};
    } else if (raw.type == QLatin1String("output")) {
        if (raw.content)
            value = Output{*raw.content};
        else
            value = EncryptedOutput{};
    } else if (raw.type == QLatin1String("snapshot")) {
        value = LateSnapshot{raw.content.value_or(raw.initialContent.value_or(QString())), raw.enc,
                             raw.seq};
    } else if (raw.type == QLatin1String("pong")) {
        value = Pong{raw.seq, raw.agentStatus};
    } else if (raw.type == QLatin1String("error")) {
        value = Error{raw.code.value_or(QStringLiteral("unknown")), raw.message};
    }
}

}  // namespace varnu
