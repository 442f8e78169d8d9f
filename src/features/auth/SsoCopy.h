#pragma once

#include <QString>
#include <QUrl>
#include <optional>

#include "features/auth/AuthCopy.h"
#include "features/auth/SsoCallback.h"

namespace varnu {

// A page of the web app that a sentence offers to open.
struct SsoAction {
    QString title;
    QUrl url;
    bool operator==(const SsoAction&) const = default;
};

// A sentence about linking or unlinking a provider, with at most one page to open.
struct SsoSay {
    QString text;
    std::optional<SsoAction> action;
    bool operator==(const SsoSay&) const = default;
};

// Every way a single sign-on can end, as one whole sentence: what happened, whether
// anything changed, what to do next. `provider` is the provider's label, shown unchanged.
// Codes are compared exactly.
namespace SsoCopy {

QString sentence(const SsoStop& stop, const QString& provider);
QString exchangeFailure(const AuthFailure& failure, const QString& provider);
QString inviteFailure(const std::optional<QString>& reason, const std::optional<QString>& email);
SsoSay linkResult(const QString& code, const QString& provider);
SsoSay unlinkFailure(const AuthFailure& failure, const QString& provider,
                     const std::optional<QString>& email);

// The web app the link sentences send the person to.
QUrl webOrigin();
QString webHost();

}  // namespace SsoCopy

}  // namespace varnu
