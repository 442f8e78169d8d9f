/*
 * Sends one HTTP request with any method, body and bearer token, and blocks by spinning the event
 * loop until the reply finishes. The answer is handed back as a plain status and body, with error
 * statuses returned and not thrown.
 */
#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

#include "support/DevServerFixture.h"

namespace varnu::test {

// A plain HTTP exchange with the devserver, below the client: for checking what the
// devserver itself accepts and refuses.
struct RawAnswer {
    int status = 0;
    QByteArray body;
    // A body that isn't a JSON object gives an empty object here, and so an empty error().
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QString error() const { return object().value("error").toString(); }
};

// Pass an empty bearer to send no Authorization header at all.
inline RawAnswer rawSend(const QUrl& url, const QByteArray& method, const QByteArray& body = {},
                         const QByteArray& bearer = "demo") {
    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    if (!bearer.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + bearer);
    if (!body.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Declared after the manager, so the reply is destroyed first; the manager would otherwise
    // delete it as its child.
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(req, method, body));
    EXPECT_TRUE(spinUntil([&] { return reply->isFinished(); }));
    // Without an HTTP answer the attribute is unset and the status reads 0.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

}  // namespace varnu::test
