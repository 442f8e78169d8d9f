/*
 * Holds the public addresses as function-local statics, each built on first use and kept until the
 * process ends, so the returned references stay valid. The label is derived from the site address
 * and follows it when that changes.
 */
#include "features/auth/AuthLegal.h"

namespace varnu {

const QUrl& AuthLegal::site() {
    static const QUrl url(QStringLiteral("https://varnu.dev/"));
    return url;
}

const QUrl& AuthLegal::terms() {
    static const QUrl url(QStringLiteral("https://varnu.dev/legal/terms"));
    return url;
}

const QUrl& AuthLegal::privacy() {
    static const QUrl url(QStringLiteral("https://varnu.dev/legal/privacy"));
    return url;
}

QString AuthLegal::siteLabel() {
    return site().host();
}

}  // namespace varnu
