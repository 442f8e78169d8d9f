#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace varnu {

// What the command line tells a starting copy. The app takes no options of its own; the
// desktop entry may hand it one URL (links, single sign-on callbacks), and a relaunch
// names the copy that started it so this one can wait for that copy to let go.
struct StartupOptions {
    // The flag a relaunching copy passes, followed by its pid.
    static constexpr const char* kRelaunchedFrom = "--relaunched-from";

    std::optional<qint64> relaunchedFrom;
    QString url;  // empty when none was given

    bool operator==(const StartupOptions&) const = default;

    // `arguments` as QCoreApplication::arguments() gives them (program first). Anything
    // that is neither the relaunch flag nor an absolute URL is ignored.
    static StartupOptions parse(const QStringList& arguments);
    // The arguments a relaunch passes to the new copy.
    static QStringList relaunchArguments(qint64 pid);
};

}  // namespace varnu
