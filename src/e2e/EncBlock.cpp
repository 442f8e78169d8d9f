#include "e2e/EncBlock.h"

#include "e2e/E2EJsonText.h"

namespace varnu {

std::optional<EncBlock> EncBlock::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    return fromJson(value.toObject());
}

std::optional<EncBlock> EncBlock::fromJson(const QJsonObject& object) {
    E2EJsonMembers m{object};
    EncBlock b;
    b.v = m.integer(QLatin1StringView("v")).value_or(0);
    b.alg = m.string(QLatin1StringView("alg")).value_or(QString());
    b.nonce = m.string(QLatin1StringView("nonce")).value_or(QString());
    b.ct = m.string(QLatin1StringView("ct")).value_or(QString());
    b.salt = m.string(QLatin1StringView("salt")).value_or(QString());
    b.kid = m.string(QLatin1StringView("kid")).value_or(QString());
    if (!m.ok)
        return std::nullopt;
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
