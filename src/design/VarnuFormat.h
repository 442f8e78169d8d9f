#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace varnu {

// Small display functions of the shared components.
struct VarnuFormat {
    // The last two components of a path behind "…/" when it has three or more; empty
    // components (leading, trailing, doubled slashes) do not count. Shorter paths unchanged.
    static QString pathTail(const QString& path);
    // The colour of a host's status dot: "online" (exactly) green, any other status grey,
    // no status a darker grey. The same in both appearances.
    static QColor hostDot(const std::optional<QString>& status);
};

}  // namespace varnu
