/*
 * Turns failed transfers, unreadable answers and caught exceptions into one error type, and words
 * them for people. transport and decodeFailed build an error, the constructor fixes its what()
 * text from displayText, and from and isUnauthorised get an error back out of an exception_ptr.
 * Cancellation is tested before a failure is described, so a transfer that was given up on does
 * not read as a network failure.
 */
#include "wire/APIError.h"

#include "platform/Cancellation.h"

namespace varnu {

APIError::APIError(qint64 status, QString code, std::optional<QString> detail,
                   std::optional<qint64> retryAfter, std::optional<QString> agentCode,
                   std::optional<WireErrorBody> body)
    : status(status),
      code(std::move(code)),
      detail(std::move(detail)),
      retryAfter(retryAfter),
      agentCode(std::move(agentCode)),
      body(std::move(body)) {
    // The parameters hide the members here and some have been moved from, so the text comes from
    // displayText, which reads the members. It is built once: what() keeps returning it even if a
    // field changes later.
    m_what = displayText().toUtf8();
}

QString APIError::displayText() const {
    // An empty agent code counts as none. Status 502 with no code and no detail falls through to
    // "HTTP 502".
    const QString head = agentCode && !agentCode->isEmpty() ? *agentCode : code;
    if (detail && !detail->isEmpty())
        return head.isEmpty() ? *detail : head + QStringLiteral(": ") + *detail;
    if (!head.isEmpty())
        return head;
    if (status != 0)
        return QStringLiteral("HTTP ") + QString::number(status);
    return QStringLiteral("network unreachable");
}

bool APIError::isCancellation(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::OperationCanceledError;
}

bool APIError::isCancellation(const std::exception& error) {
    return dynamic_cast<const Cancelled*>(&error) != nullptr;
}

APIError APIError::transport(QNetworkReply::NetworkError error,
                             std::optional<QString> description) {
    // A cancellation drops the description, even one the caller passed.
    if (isCancellation(error))
        return APIError(0, QStringLiteral("cancelled"));
    return APIError(0, QStringLiteral("transport"), description.value_or(describe(error)));
}

QString APIError::describe(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("The server refused the connection.");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("The server closed the connection.");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("The server could not be found.");
        case QNetworkReply::TimeoutError:
            return QStringLiteral("The request timed out.");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("A secure connection to the server could not be made.");
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return QStringLiteral("The network connection was lost.");
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
            return QStringLiteral("The proxy could not be reached.");
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
            return QStringLiteral("The server redirected the request somewhere it can't follow.");
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProtocolFailure:
            return QStringLiteral("The server's answer could not be understood.");
        // Cancelled transfers would land here too, but transport returns before asking for their
        // text.
        default:
            return QStringLiteral("The network request failed.");
    }
}

APIError APIError::decodeFailed(const QString& detail) {
    return APIError(200, QStringLiteral("decode_failed"), detail);
}

std::optional<APIError> APIError::from(std::exception_ptr error) {
    try {
        // Rethrowing is how the held type is found; anything but an APIError ends as nullopt.
        // `error` must not be null, since rethrowing a null exception_ptr is undefined.
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

bool APIError::isUnauthorised(const std::exception_ptr& error) {
    // Answered here because from needs a held exception.
    if (!error)
        return false;
    const std::optional<APIError> api = from(error);
    return api && api->status == 401;
}

}  // namespace varnu
