/*
 * Reads an EncBlock from JSON and writes it back under the same six keys. The field table serves
 * reading through a JsonReader; the two writers name the keys themselves.
 */
#include "e2e/EncBlock.h"

#include "e2e/E2EJsonText.h"
#include "wire/JsonFields.h"
#include "wire/JsonReader.h"

namespace varnu {

std::optional<EncBlock> EncBlock::fromJson(const QJsonValue& value) {
    // An array, string or null gives no block at all, unlike an object with missing keys.
    if (!value.isObject())
        return std::nullopt;
    return fromJson(value.toObject());
}

std::optional<EncBlock> EncBlock::fromJson(const QJsonObject& object) {
    return e2eReadObject<EncBlock>(object);
}

// A field added here must also go into toJsonText() and toJson(), or it is lost on writing.
constexpr JsonField<EncBlock> kEncBlockFields[] = {
    jsonMemberOr<&EncBlock::v>("v"),         jsonMemberOr<&EncBlock::alg>("alg"),
    jsonMemberOr<&EncBlock::nonce>("nonce"), jsonMemberOr<&EncBlock::ct>("ct"),
    jsonMemberOr<&EncBlock::salt>("salt"),   jsonMemberOr<&EncBlock::kid>("kid"),
};

constexpr JsonFields<EncBlock> kEncBlockJson{kEncBlockFields};

EncBlock EncBlock::fromJson(const JsonReader& r) {
    return kEncBlockJson.read(r);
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

// QJsonObject sorts its keys, so "alg" comes first here and "v" last, unlike in toJsonText().
QJsonObject EncBlock::toJson() const {
    return QJsonObject{{"v", v},   {"alg", alg},   {"nonce", nonce},
                       {"ct", ct}, {"salt", salt}, {"kid", kid}};
}

}  // namespace varnu
