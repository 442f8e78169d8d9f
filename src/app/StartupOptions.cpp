#include "app/StartupOptions.h"

#include <QUrl>

namespace varnu {

namespace {
// A URL handed over to the running copy is read by the link and sign-on parsers; a longer
// text cannot be one of their links.
constexpr qsizetype kMaxUrlLength = 8192;

std::optional<qint64> parsePid(const QString& text) {
    bool ok = false;
    const qint64 pid = text.toLongLong(&ok);
    if (!ok || pid < 1)
        return std::nullopt;
    return pid;
}
}  // namespace

StartupOptions StartupOptions::parse(const QStringList& arguments) {
    StartupOptions options;
    const QString flag = QString::fromLatin1(kRelaunchedFrom);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == flag) {
            if (i + 1 < arguments.size())
                options.relaunchedFrom = parsePid(arguments[++i]);
            continue;
        }
        if (arg.startsWith(flag + '=')) {
            options.relaunchedFrom = parsePid(arg.mid(flag.size() + 1));
            continue;
        }
        if (arg.startsWith('-') || !options.url.isEmpty() || arg.size() > kMaxUrlLength)
            continue;
        const QUrl url(arg, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            options.url = arg;
    }
    return options;
}

QStringList StartupOptions::relaunchArguments(qint64 pid) {
    return {QString::fromLatin1(kRelaunchedFrom), QString::number(pid)};
}

}  // namespace varnu
