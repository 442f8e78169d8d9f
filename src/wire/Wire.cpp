/*
 * Turns raw answer bytes into the JSON value that decodeTree hands to a record's codec, raising
 * DecodeError at the root path.
 */
#include "wire/Wire.h"

#include <QJsonParseError>

namespace varnu::Wire {

QJsonValue parse(const QByteArray& bytes) {
    const JsonPath root;
    // Trimmed first, so a body of only whitespace counts as empty.
    if (bytes.trimmed().isEmpty())
        DecodeError::fail(root, QStringLiteral("the body is empty"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        DecodeError::fail(root, QStringLiteral("not valid JSON (%1 at offset %2)")
                                    .arg(error.errorString())
                                    .arg(error.offset));
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    // decodeTree refuses this null.
    return QJsonValue(QJsonValue::Null);
}

}  // namespace varnu::Wire
