#pragma once

#include <QString>
#include <QUrl>

namespace varnu {

// The product's public web addresses that the signed-out screens link to.
struct AuthLegal {
    static const QUrl& site();
    static const QUrl& terms();
    static const QUrl& privacy();
    // The site's domain name, as the footer link reads.
    static QString siteLabel();
};

}  // namespace varnu
