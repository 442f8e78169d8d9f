#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

namespace varnu {

// The web app's origin, which the settings pages' web links are built on.
struct SettingsWeb {
    static QUrl origin();
    // The origin with `path` appended as path segments.
    static QUrl page(const QString& path);
};

// The one date format of the settings pages: an em dash without a date, else the year,
// the abbreviated month and the day in the locale's order (Jan 5, 2026).
struct SettingsFormat {
    static QString day(const std::optional<QDateTime>& date);
};

}  // namespace varnu
