#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace varnu::dev {

// The browser side of single sign-on: what the stand-in provider answers next (none: its
// start page lets the person choose), who the browser is signed in to the web app as (link
// trips), and the providers linked to each account.
struct SsoBrowserArea {
    struct Answer {
        QString email;  // the identity the provider vouches for
        QString error;  // non-empty: the provider refuses with this code
    };
    struct Link {
        QString provider;
        QDateTime linkedAt;
    };
    std::optional<Answer> nextAnswer;
    std::optional<QString> browserUserId;
    std::map<QString, std::vector<Link>> links;  // user id -> linked providers
};

}  // namespace varnu::dev
