#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "e2e/EncBlock.h"

namespace varnu {

class JsonReader;

// One transcript frame from the server, its members read but its body left as it came. A
// present member of the wrong type (a non-integer "seq", a non-Bool "available", an
// envelope with a mistyped field) drops the whole frame; null counts as absent.
struct TranscriptFrame {
    QString type;
    QJsonValue body = QJsonValue::Undefined;  // any JSON value
    std::optional<EncBlock> enc;
    std::optional<qint64> seq;
    std::optional<bool> available;
    std::optional<QString> reason;
    std::optional<QString> cliAgent;

    // The frame as received (UTF-8); nothing for a text that is not such an object.
    static std::optional<TranscriptFrame> decode(const QByteArray& utf8);
    static TranscriptFrame fromJson(const JsonReader& r);
    // A body opened from its sealed envelope: any JSON value; nothing for text that is not.
    static std::optional<QJsonValue> decodeBody(const QByteArray& utf8);
};

}  // namespace varnu
