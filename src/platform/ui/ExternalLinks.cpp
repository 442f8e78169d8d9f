/*
 * Checks an outgoing address by its scheme and host, then passes it to a replaceable handler, or
 * to the desktop when none is set.
 */
#include "platform/ui/ExternalLinks.h"

#include <QDesktopServices>

namespace varnu {

namespace {
ExternalLinks::Handler& handler() {
    // One slot for the whole process, so a handler stays until it is replaced.
    static ExternalLinks::Handler h;
    return h;
}
}  // namespace

bool ExternalLinks::isOpenable(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool ExternalLinks::open(const QUrl& url) {
    if (!isOpenable(url))
        return false;
    if (handler())
        handler()(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void ExternalLinks::setHandler(Handler h) {
    handler() = std::move(h);
}

}  // namespace varnu
