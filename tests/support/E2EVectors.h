#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "support/SourcePaths.h"

namespace varnu::test {

// The vectors written by tests/fixtures/e2e/generate_vectors.py (an independent
// implementation); loaded once per file name.
inline QJsonObject e2eFixture(const QString& name) {
    QFile file(fixturePath(QStringLiteral("e2e/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline const QJsonObject& e2eVectors() {
    static const QJsonObject v = e2eFixture(QStringLiteral("vectors.json"));
    return v;
}

inline QByteArray fromHex(const QJsonValue& v) {
    return QByteArray::fromHex(v.toString().toLatin1());
}

}  // namespace varnu::test
