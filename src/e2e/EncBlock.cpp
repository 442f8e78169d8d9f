#include "e2e/EncBlock.h"

#include "e2e/E2EJsonText.h"
#include "wire/JsonReader.h"

namespace varnu {

std::optional<EncBlock> EncBlock::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    return fromJson(value.toObject());
}

std::optional<EncBlock> EncBlock::fromJson(const QJsonObject& object) {
    return e2eReadObject<EncBlock>(object);
}

EncBlock EncBlock::fromJson(const JsonReader& r) {
    EncBlock b;
    b.v = r.value<qint64>("v", 0);
    b.alg = r.value<QString>("alg", {});
    b.nonce = r.value<QString>("nonce", {});
    b.ct = r.value<QString>("ct", {});
    b.salt = r.value<QString>("salt", {});
    b.kid = r.value<QString>("kid", {});
    return b;
}

QByteArray EncBlock::toJsonText() const {
    E2EJsonText text;
    text.integer(QLatin1StringView("v"), v)
        .string(QLatin1StringView("alg"), alg)
        .string(QLatin1StringView("nonce"), nonce)
        .string(QLatin1StringView("ct"), ct)
        .string(QLatin1StringView("salt"), salt)
        .string(QLatin1StringView("kid"), kid);
    return std::move(text).finish();
}

QJsonObject EncBlock::toJson() const {
    return QJsonObject{{"v", v},   {"alg", alg},   {"nonce", nonce},
                       {"ct", ct}, {"salt", salt}, {"kid", kid}};
}

}  // namespace varnu
