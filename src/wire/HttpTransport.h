#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>

#include "platform/Cancellation.h"
#include "platform/Reachability.h"
#include "wire/APIError.h"
#include "wire/APIRequest.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace varnu {

class Clock;

// The raw send shared by the signed-in and the guest clients: one network access manager
// that neither keeps nor sends cookies and never follows a redirect to another origin,
// and the answer handling that turns every outcome into body bytes or an APIError.
class HttpTransport : public QObject {
    Q_OBJECT
public:
    // No answer body is larger: a reply that announces or passes this size is aborted as
    // soon as it does, without reading the rest.
    static constexpr qint64 kMaxBodyBytes = 32 * 1024 * 1024;

    explicit HttpTransport(QObject* parent = nullptr);
    // Aborts what is in flight: the waiting callers get APIError 0 "cancelled".
    ~HttpTransport() override;

    // Sends `request`. Answers the body of a 2xx answer (possibly empty); otherwise throws
    // APIError: 0 "transport" (after calling `onTransportFailure`, if given), 0 "cancelled",
    // 0 "no_response", 0 "invalid_request" for a refused URL (nothing sent),
    // "answer_too_large" with the answer's own status for a body over kMaxBodyBytes, or the
    // error built from a non-2xx answer.
    QCoro::Task<QByteArray> send(APIRequest request, std::function<void()> onTransportFailure);
    // The same with its own stall timeout instead of the transport's.
    QCoro::Task<QByteArray> send(APIRequest request, std::function<void()> onTransportFailure,
                                 int timeoutMs);

    // How long a transfer may stall before it fails as timed out (APIRequest::kTimeoutMs
    // unless set). Applies to requests started afterwards.
    void setTransferTimeout(int ms) { m_timeoutMs = ms; }

    // While `reachability` reports no network, a request waits (on `clock`) for one up to
    // its timeout before it is sent, and fails as a timed-out transfer when none came.
    // The clock outlives the transport; without them every request is sent at once.
    void waitForConnectivity(Reachability* reachability, Clock* clock);

    // Aborts every request in flight (or waiting for a network) as a cancellation.
    void cancelAll();
    int inFlight() const;

private:
    QNetworkReply* start(const APIRequest& request, int timeoutMs);
    // Made with the first request: the app builds its transports before its first frame, and
    // the first request waits for that frame anyway.
    QNetworkAccessManager* manager();
    QNetworkAccessManager* m_manager = nullptr;
    int m_timeoutMs = APIRequest::kTimeoutMs;
    QPointer<Reachability> m_reachability;
    Clock* m_clock = nullptr;
    Generation m_waits;  // bumped by cancelAll: requests waiting for a network give up
};

// The error of a non-2xx answer: code, detail and agent code from the error body (a body
// that does not decode counts as absent), retry-after from the body, else from the
// "Retry-After" header when that is a whole decimal number.
APIError errorFromAnswer(qint64 status, const QByteArray& body, const QByteArray& retryAfterHeader);
// "+12", "-3", "120" -> the number; anything else (a date, blanks, overflow) -> nullopt.
std::optional<qint64> parseRetryAfter(const QByteArray& header);

}  // namespace varnu
