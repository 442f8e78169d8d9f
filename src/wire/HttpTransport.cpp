#include "wire/HttpTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>

#include "platform/Clock.h"
#include "platform/Reachability.h"
#include "wire/Wire.h"

namespace varnu {

void APIRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    headers.removeIf(
        [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

namespace {

// Cookies are neither stored nor sent.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

constexpr char kCancelledProperty[] = "varnuCancelled";
constexpr char kTooLargeProperty[] = "varnuTooLarge";
// How much of a body the network thread hands over at a time. A body that came in one piece
// (a list of ten thousand workspaces from a fast server) was several megabytes copied in one
// turn of the UI thread; taken a piece at a time, each turn copies at most this.
constexpr qint64 kBodyChunkBytes = 256 * 1024;

// Takes a reply's body in as it arrives, a piece each time some comes, and aborts the reply
// once its body is known to pass the limit: when the headers announce more, or when more has
// arrived than the limit (a body without a length, or one longer than it said). Read in one
// go when the reply ends, a list of ten thousand workspaces would be megabytes copied in one
// turn of the UI thread.
class BodyCollector final : public QObject {
public:
    explicit BodyCollector(QNetworkReply* reply) : QObject(reply), m_reply(reply) {
        reply->setReadBufferSize(kBodyChunkBytes);
        connect(reply, &QNetworkReply::metaDataChanged, this, &BodyCollector::headersCame);
        connect(reply, &QIODevice::readyRead, this, &BodyCollector::take);
        // What a redirect's answer carried is not the body asked for.
        connect(reply, &QNetworkReply::redirected, this, [this] { m_body.clear(); });
    }

    // The body, once the reply has finished.
    QByteArray body() {
        take();
        return std::move(m_body);
    }

private:
    bool passedLimit() const { return m_reply->property(kTooLargeProperty).isValid(); }
    void abortAsTooLarge() {
        // The status the answer came with, kept over the abort.
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        m_reply->setProperty(kTooLargeProperty,
                             qlonglong(status.isValid() ? status.toLongLong() : 0));
        m_body.clear();
        m_reply->abort();
    }
    void headersCame() {
        if (passedLimit())
            return;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return;
        const qint64 announced = length.toLongLong();
        if (announced > HttpTransport::kMaxBodyBytes)
            abortAsTooLarge();
        else if (announced > m_body.size())
            m_body.reserve(announced);
    }
    void take() {
        if (passedLimit())
            return;
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return;
        if (m_body.size() + available > HttpTransport::kMaxBodyBytes) {
            abortAsTooLarge();
            return;
        }
        // Straight into the body, which the announced length has sized: reading into a buffer
        // of its own first would copy a list of ten thousand workspaces twice in one turn.
        const qsizetype at = m_body.size();
        m_body.resize(at + available);
        const qint64 got = m_reply->read(m_body.data() + at, available);
        m_body.resize(at + std::max<qint64>(got, 0));
    }

    QNetworkReply* m_reply;
    QByteArray m_body;
};

// Resumes the awaiting coroutine when the reply finishes. Trivially destructible on
// purpose (see the coroutine notes in the team conventions).
struct ReplyFinished {
    QNetworkReply* reply;
    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) const {
        QObject::connect(
            reply, &QNetworkReply::finished, reply, [handle]() { handle.resume(); },
            Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};

// Resumes the awaiting coroutine once the network report is ready to ask, or is gone.
// Trivially destructible on purpose, as above.
struct ReportReady {
    Reachability* reachability;
    bool await_ready() const noexcept { return reachability->isReady(); }
    void await_suspend(std::coroutine_handle<> handle) const {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [handle, resumed] {
            if (!std::exchange(*resumed, true))
                handle.resume();
        };
        QObject::connect(reachability, &Reachability::ready, reachability, resume,
                         Qt::SingleShotConnection);
        QObject::connect(reachability, &QObject::destroyed, resume);
        reachability->prepare();
    }
    void await_resume() const noexcept {}
};

}  // namespace

std::optional<qint64> parseRetryAfter(const QByteArray& header) {
    if (header.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (header[0] == '+' || header[0] == '-') {
        negative = header[0] == '-';
        i = 1;
    }
    if (i >= header.size())
        return std::nullopt;
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (; i < header.size(); ++i) {
        const char c = header[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const quint64 digit = quint64(c - '0');
        // Checked before the step: past 2^64 the product would wrap around to a small number.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1
                   ? std::numeric_limits<qint64>::min()
                   : -qint64(magnitude);
    return qint64(magnitude);
}

APIError errorFromAnswer(qint64 status, const QByteArray& body,
                         const QByteArray& retryAfterHeader) {
    std::optional<WireErrorBody> decoded;
    try {
        decoded = Wire::decodeStrict<WireErrorBody>(body);
    } catch (const DecodeError&) {
    }
    QString code;
    std::optional<QString> detail, agentCode;
    std::optional<qint64> retryAfter;
    if (decoded) {
        code = decoded->error.value_or(QString());
        detail = decoded->detail ? decoded->detail : decoded->message;
        retryAfter = decoded->retryAfter;
        agentCode = decoded->code;
    }
    if (!retryAfter)
        retryAfter = parseRetryAfter(retryAfterHeader);
    return APIError(status, code, detail, retryAfter, agentCode, decoded);
}

HttpTransport::HttpTransport(QObject* parent) : QObject(parent) {}

QNetworkAccessManager* HttpTransport::manager() {
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        m_manager->setCookieJar(new NoCookieJar(m_manager));
        m_manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return m_manager;
}

HttpTransport::~HttpTransport() {
    cancelAll();
}

void HttpTransport::waitForConnectivity(Reachability* reachability, Clock* clock) {
    m_reachability = reachability;
    m_clock = clock;
}

void HttpTransport::cancelAll() {
    m_waits.cancel();
    if (!m_manager)
        return;
    for (QNetworkReply* reply : m_manager->findChildren<QNetworkReply*>()) {
        if (reply->isFinished())
            continue;
        reply->setProperty(kCancelledProperty, true);
        reply->abort();
    }
}

int HttpTransport::inFlight() const {
    int n = 0;
    if (!m_manager)
        return 0;
    for (QNetworkReply* reply : m_manager->findChildren<QNetworkReply*>())
        n += !reply->isFinished();
    return n;
}

QNetworkReply* HttpTransport::start(const APIRequest& request, int timeoutMs) {
    QNetworkRequest r(request.url);
    r.setTransferTimeout(timeoutMs);
    // Nothing is cached here; a request never reads an answer kept from an earlier one.
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   QNetworkRequest::SameOriginRedirectPolicy);
    if (request.body)
        r.setRawHeader("Content-Type", "application/json");
    for (const auto& [name, value] : request.headers)
        r.setRawHeader(name, value);
    QNetworkReply* reply = request.body
                               ? manager()->sendCustomRequest(r, request.method, *request.body)
                               : manager()->sendCustomRequest(r, request.method);
    return reply;
}

QCoro::Task<QByteArray> HttpTransport::send(APIRequest request,
                                            std::function<void()> onTransportFailure) {
    return send(std::move(request), std::move(onTransportFailure), m_timeoutMs);
}

QCoro::Task<QByteArray> HttpTransport::send(APIRequest request,
                                            std::function<void()> onTransportFailure,
                                            int timeoutMs) {
    if (!request.url.isValid())
        throw APIError(0, QStringLiteral("invalid_request"),
                       QStringLiteral("The request names something that can't be sent."));
    if (m_reachability && m_clock && !m_reachability->isReady()) {
        QPointer<HttpTransport> self(this);
        const Generation::Ticket ticket = m_waits.current();
        co_await ReportReady{m_reachability.data()};
        if (!self || !self->m_waits.isCurrent(ticket))
            throw APIError::transport(QNetworkReply::OperationCanceledError);
    }
    if (m_reachability && m_clock && !m_reachability->isOnline()) {
        QPointer<HttpTransport> self(this);
        const Generation::Ticket ticket = m_waits.current();
        QCoro::Task<bool> wait =
            waitUntilOnline(m_reachability.data(), *m_clock, std::chrono::milliseconds(timeoutMs),
                            [self, ticket] { return self && self->m_waits.isCurrent(ticket); });
        const bool online = co_await std::move(wait);
        if (!self || !self->m_waits.isCurrent(ticket))
            throw APIError::transport(QNetworkReply::OperationCanceledError);
        if (!online) {
            if (onTransportFailure)
                onTransportFailure();
            throw APIError::transport(QNetworkReply::TimeoutError);
        }
    }
    const bool onlyOk = request.onlyOk;
    QNetworkReply* reply = start(request, timeoutMs);
    auto* collector = new BodyCollector(reply);
    co_await ReplyFinished{reply};
    // From here on only the reply is touched: the transport may be gone (it aborts its
    // replies as it goes, which lands here as a cancellation).
    reply->deleteLater();
    // The answer came, with its status; only its body was refused. It is no network failure,
    // so it keeps the status the service sent and is worded as a failed answer.
    if (const QVariant tooLarge = reply->property(kTooLargeProperty); tooLarge.isValid())
        throw APIError(tooLarge.toLongLong() > 0 ? tooLarge.toLongLong() : 200,
                       QStringLiteral("answer_too_large"),
                       QStringLiteral("The service's answer was larger than 32 MiB, so it "
                                      "wasn't read."));
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) {
        const QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::NoError)
            throw APIError(0, QStringLiteral("no_response"));
        if (error == QNetworkReply::OperationCanceledError &&
            !reply->property(kCancelledProperty).toBool()) {
            // Qt aborts a transfer that passed its timeout; for the caller that is a
            // timeout, not a cancellation.
            if (onTransportFailure)
                onTransportFailure();
            throw APIError::transport(QNetworkReply::TimeoutError);
        }
        if (!APIError::isCancellation(error) && onTransportFailure)
            onTransportFailure();
        throw APIError::transport(error);
    }
    const qint64 status = statusAttribute.toLongLong();
    const QByteArray body = collector->body();
    if (status >= 200 && status <= 299 && (!onlyOk || status == 200))
        co_return body;
    throw errorFromAnswer(status, body, reply->rawHeader("Retry-After"));
}

}  // namespace varnu
