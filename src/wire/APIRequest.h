#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <optional>
#include <utility>

namespace varnu {

// One request to the control plane as the client builds it, before credentials. A body
// is JSON and brings "Content-Type: application/json"; a request without one carries
// neither. Every request has a 60-second timeout and sends and keeps no cookies.
struct APIRequest {
    QByteArray method = "GET";
    QUrl url;
    std::optional<QByteArray> body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Any answer but 200 fails (as its status): for a plain file, where another success
    // code would not carry what was asked for.
    bool onlyOk = false;

    static APIRequest get(QUrl url) { return {"GET", std::move(url), std::nullopt, {}, false}; }
    static APIRequest withMethod(QByteArray method, QUrl url,
                                 std::optional<QByteArray> body = std::nullopt) {
        return {std::move(method), std::move(url), std::move(body), {}, false};
    }
    // Replaces any header of the same name.
    void setHeader(const QByteArray& name, const QByteArray& value);

    static constexpr int kTimeoutMs = 60000;
};

}  // namespace varnu
