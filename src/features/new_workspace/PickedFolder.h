#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace varnu {

// The folder a new workspace starts in, on the chosen host.
struct PickedFolder {
    QString path;  // absolute, on the host
    bool isGit = false;
    std::optional<bool> isEmpty;  // absent when nobody looked (a recent project)
    std::optional<QString> repositoryId;

    bool operator==(const PickedFolder&) const = default;

    // The last non-empty piece of the path between slashes; empty for "/" and "".
    QString lastComponent() const { return lastComponentOf(path); }
    static QString lastComponentOf(const QString& path) {
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        return parts.isEmpty() ? QString() : parts.last();
    }
};

}  // namespace varnu
