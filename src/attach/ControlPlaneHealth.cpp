/*
 * Sends a GET to the health address and reports through a callback whether the service is down.
 * Probes share one lazily made network manager, and each reply carries its own callback until it
 * finishes.
 */
#include "attach/ControlPlaneHealth.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "wire/Endpoints.h"

namespace varnu {

namespace {
// One manager for every probe, apart from the API client's own: no cookies, no credentials.
QNetworkAccessManager& probeManager() {
    // The application owns the manager and deletes it; the QPointer then reads null instead of
    // dangling.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}
}  // namespace

void ControlPlaneHealth::probe(std::function<void(bool down)> done) {
    probe(Endpoints::health(), std::move(done));
}

void ControlPlaneHealth::probe(const QUrl& url, std::function<void(bool down)> done,
                               int timeoutMs) {
    if (!url.isValid()) {
        // For an invalid address the callback runs before probe() returns, so callers must be
        // ready for that.
        done(true);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = probeManager().get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A probe that got no HTTP answer has no status; it becomes 0 and counts as down.
        const int code = status.isValid() ? status.toInt() : 0;
        const bool up = reply->error() == QNetworkReply::NoError && code >= 200 && code <= 299;
        reply->deleteLater();
        done(!up);
    });
}

}  // namespace varnu
