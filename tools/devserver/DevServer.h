#pragma once

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

class QWebSocket;

namespace varnu::dev {

// One HTTP request as a route sees it. `params` holds the values of the pattern's
// {placeholders}, percent-decoded.
struct Request {
    QString method;
    QString path;  // without the leading "/", percent-decoded per segment
    QStringList segments;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
    QHash<QString, QString> params;

    QString param(const QString& name) const { return params.value(name); }
    QString bearer() const;  // the bearer token, or empty
    // The body as JSON; nullopt when it is not valid JSON.
    std::optional<QJsonValue> json() const;
    QJsonObject object() const { return json().value_or(QJsonValue()).toObject(); }
};

struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;

    static Response json(const QJsonValue& value, int status = 200);
    static Response empty(int status = 204);
    static Response text(const QByteArray& text, int status = 200);
    // The control plane's error body: {"error": code, "detail": detail}.
    static Response error(int status, const QString& code, const QString& detail = {});
};

using Handler = std::function<Response(const Request&)>;
// A WebSocket route: takes ownership of the socket (parent it or delete it).
using SocketHandler = std::function<void(QWebSocket*, const Request&)>;

// What a test scripts for the next matching call.
struct Script {
    static constexpr int kHeld = -1;
    std::optional<Response> respond;  // answer this instead of the route
    int delayMs = 0;                  // hold the answer this long (kHeld: until released)
    std::optional<int> closeCode;     // for sockets: close with this code right after opening
    QString closeReason;
};

// The development control plane: HTTP API and WebSockets on loopback with in-memory
// state. Areas add their routes in their own files (see Routes.h) and keep their state in
// typed slots (`area<T>()`), so features never edit each other's files.
class DevServer : public QObject {
    Q_OBJECT
public:
    explicit DevServer(QObject* parent = nullptr);
    ~DevServer() override;

    // Listens on 127.0.0.1 at `port` (0 picks a free one); answers the port, 0 on failure.
    quint16 listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;  // "http://127.0.0.1:<port>/"

    // Pattern: path segments with {name} placeholders, e.g. "agent/hosts/{id}/fs". Routing
    // the same method and pattern again replaces the earlier handler.
    void route(const QString& method, const QString& pattern, Handler handler);
    void socket(const QString& pattern, SocketHandler handler);

    // Test scripting: the next call matching method + pattern (the route's own pattern)
    // gets `script`; several scripts for one route queue up in order.
    void scriptNext(const QString& method, const QString& pattern, Script script);
    void failNext(const QString& method, const QString& pattern, int status, const QString& code,
                  const QString& detail = {});
    void delayNext(const QString& method, const QString& pattern, int delayMs);
    // Holds the answer of the next matching call until releaseHeld(), however long that is:
    // for tests that need an answer outstanding across other work on a busy machine.
    void holdNext(const QString& method, const QString& pattern);
    void releaseHeld();
    qsizetype heldCount() const { return qsizetype(m_held.size()); }
    // Closes every open WebSocket on `pattern` (all when empty) with `code`.
    void closeSockets(int code, const QString& reason = {}, const QString& pattern = {});
    int openSocketCount() const;

    // Every request seen, in order ("GET health"), for assertions.
    QStringList log() const { return m_log; }
    std::vector<Request> requests() const { return m_requests; }

    template <typename T>
    T& area() {
        auto& slot = m_areas[std::type_index(typeid(T))];
        if (!slot.has_value())
            slot = std::make_shared<T>();
        return *std::any_cast<std::shared_ptr<T>&>(slot);
    }

Q_SIGNALS:
    void requestHandled(const QString& line);

private:
    class Http;
    struct Route {
        QString method;
        QString pattern;
        QStringList parts;
        Handler handler;
        SocketHandler socketHandler;
    };
    struct OpenSocket {
        QPointer<QWebSocket> socket;
        QString pattern;
    };

    const Route* match(const QString& method, const QStringList& segments,
                       QHash<QString, QString>& params) const;
    std::optional<Script> takeScript(const QString& method, const QString& pattern);
    void acceptSocket();

    std::unique_ptr<Http> m_http;
    quint16 m_port = 0;
    std::vector<Route> m_routes;
    QHash<QString, QList<Script>> m_scripts;
    QList<OpenSocket> m_sockets;
    QStringList m_log;
    std::vector<Request> m_requests;
    std::vector<std::function<void()>> m_held;  // answers held until releaseHeld()
    std::unordered_map<std::type_index, std::any> m_areas;

    friend class Http;
};

}  // namespace varnu::dev
