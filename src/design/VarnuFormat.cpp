/*
 * Pure display helpers that shorten a path and pick a status dot's colour.
 */
#include "design/VarnuFormat.h"

#include <QStringList>

namespace varnu {

QString VarnuFormat::pathTail(const QString& path) {
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "/home/src/app" has three pieces and becomes "…/src/app"; "/src/app/" has two and keeps its
    // slashes.
    if (pieces.size() < 3)
        return path;
    return QStringLiteral("\u2026/") + pieces.at(pieces.size() - 2) + QLatin1Char('/') +
           pieces.last();
}

QColor VarnuFormat::hostDot(const std::optional<QString>& status) {
    if (!status)
        return QColor(0x78, 0x7D, 0x8A);
    if (*status == QLatin1String("online"))
        return QColor(0x3E, 0xCF, 0x8E);
    return QColor(0x8B, 0x90, 0x9C);
}

}  // namespace varnu
