#include "features/conversation/TranscriptFrame.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace varnu {

namespace {

bool present(const QJsonValue& v) {
    return !v.isUndefined() && !v.isNull();
}

}  // namespace

std::optional<TranscriptFrame> TranscriptFrame::decode(const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue type = o.value(QLatin1StringView("type"));
    if (!type.isString())
        return std::nullopt;
    TranscriptFrame f;
    f.type = type.toString();
    f.body = o.value(QLatin1StringView("body"));
    if (const QJsonValue enc = o.value(QLatin1StringView("enc")); present(enc)) {
        f.enc = EncBlock::fromJson(enc);
        if (!f.enc)
            return std::nullopt;
    }
    if (const QJsonValue seq = o.value(QLatin1StringView("seq")); present(seq)) {
        // Whole numbers only, within the range a double carries exactly.
        const double d = seq.isDouble() ? seq.toDouble() : std::nan("");
        if (!std::isfinite(d) || d != std::trunc(d) || std::abs(d) > 9.0e15)
            return std::nullopt;
        f.seq = qint64(d);
    }
    if (const QJsonValue available = o.value(QLatin1StringView("available")); present(available)) {
        if (!available.isBool())
            return std::nullopt;
        f.available = available.toBool();
    }
    for (const auto& [key, field] :
         {std::pair{"reason", &f.reason}, std::pair{"cliAgent", &f.cliAgent}}) {
        const QJsonValue v = o.value(QLatin1StringView(key));
        if (!present(v))
            continue;
        if (!v.isString())
            return std::nullopt;
        *field = v.toString();
    }
    return f;
}

}  // namespace varnu
