#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <exception>
#include <optional>

#include "wire/WireErrorBody.h"

namespace varnu {

// The one error of every control-plane call. `status` is the HTTP status, 0 when no HTTP
// answer arrived, 200 when a successful answer could not be read. The client's own codes:
//   0 "transport" (detail: what failed), 0 "cancelled", 0 "no_response",
//   0 "invalid_request" (a refused identifier: nothing was sent),
//   the answer's status with "answer_too_large" (an answer came, its body over the
//   transport's limit and not read), 401 "not_signed_in", 401 "invalid_refresh",
//   200 "decode_failed".
// Neither `detail` nor `what()` ever carries a token or a value of the answer body.
class APIError : public std::exception {
public:
    APIError(qint64 status, QString code, std::optional<QString> detail = std::nullopt,
             std::optional<qint64> retryAfter = std::nullopt,
             std::optional<QString> agentCode = std::nullopt,
             std::optional<WireErrorBody> body = std::nullopt);

    qint64 status = 0;
    QString code;
    std::optional<QString> detail;
    std::optional<qint64> retryAfter;
    std::optional<QString> agentCode;
    std::optional<WireErrorBody> body;

    // One line: "<agent code or code>: <detail>", the part that exists, "HTTP <status>", or
    // "network unreachable".
    QString displayText() const;
    const char* what() const noexcept override { return m_what.constData(); }

    bool isCancelled() const { return status == 0 && code == QLatin1StringView("cancelled"); }

    // Whether a failed transfer was a cancellation (an owner gave up on it), as opposed to
    // a network failure or a timeout. An APIError is never a cancellation by this test.
    static bool isCancellation(QNetworkReply::NetworkError error);
    static bool isCancellation(const std::exception& error);
    // The error a failed transfer becomes: 0 "cancelled", or 0 "transport" with
    // `description` (by default our own text for the error, which never quotes the URL).
    static APIError transport(QNetworkReply::NetworkError error,
                              std::optional<QString> description = std::nullopt);
    // A sentence for a failed transfer. Qt's own error strings quote the URL, and URLs may
    // carry invitation tokens, so they are never used.
    static QString describe(QNetworkReply::NetworkError error);
    // A successful answer the client cannot read.
    static APIError decodeFailed(const QString& detail);
    // The APIError `error` holds, if it holds one.
    static std::optional<APIError> from(std::exception_ptr error);
    // Whether `error` holds an APIError of status 401 (the session is over).
    static bool isUnauthorised(const std::exception_ptr& error);

private:
    QByteArray m_what;
};

}  // namespace varnu
