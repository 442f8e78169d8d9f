#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

#include "e2e/EncBlock.h"

namespace varnu {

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

    static std::optional<TranscriptFrame> decode(const QString& text);
};

}  // namespace varnu
