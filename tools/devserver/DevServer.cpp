/*
 * Serves HTTP calls and WebSocket openings on loopback from one table of routes. Both entry
 * points, Http::handleRequest and acceptSocket, split the path into decoded segments, find a route
 * with match(), then take at most one queued script with takeScript(). A script can replace, delay
 * or hold an HTTP answer, or close a socket as it opens; otherwise the route's handler decides.
 * The log, recorded requests, script queues, held answers and open sockets are shared members of
 * DevServer, changed without locks. Routes are registered in the constructor, so the table is
 * filled before listen() opens the port.
 */
#include "devserver/DevServer.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonParseError>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include "devserver/Routes.h"

namespace varnu::dev {

QString Request::bearer() const {
    const QByteArray auth = headers.value("authorization");
    if (!auth.startsWith("Bearer "))
        return {};
    // 7 is the length of "Bearer ", so "Bearer abc" gives "abc".
    return QString::fromUtf8(auth.mid(7)).trimmed();
}

std::optional<QJsonValue> Request::json() const {
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    // An empty body is a parse error too, so it gives nullopt, which Request::object() turns into
    // an empty object.
    if (err.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    return std::nullopt;
}

Response Response::json(const QJsonValue& value, int status) {
    Response r;
    r.status = status;
    // QJsonDocument holds only an object or an array, so any other value is wrapped in an array
    // and the brackets are cut off again: true becomes [true], then true.
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        r.body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return r;
}

Response Response::empty(int status) {
    Response r;
    r.status = status;
    // writeResponse leaves out the Content-Type header when this is empty.
    r.contentType.clear();
    return r;
}

Response Response::text(const QByteArray& text, int status) {
    Response r;
    r.status = status;
    r.body = text;
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

Response Response::error(int status, const QString& code, const QString& detail) {
    QJsonObject body{{"error", code}};
    if (!detail.isEmpty())
        body.insert("detail", detail);
    return json(body, status);
}

namespace {

// Splits a percent-encoded path, then decodes each segment: an encoded "/" stays inside
// its segment.
QStringList splitPath(const QString& encodedPath) {
    QStringList out;
    // Empty parts are skipped, so "/agent//hosts/" gives the same two segments as "agent/hosts".
    // Decoding must come after the split: "a%2Fb/c" gives "a/b" and "c", not three segments.
    for (const QString& part : encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        out << QUrl::fromPercentEncoding(part.toUtf8());
    return out;
}

QString methodName(QHttpServerRequest::Method m) {
    switch (m) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        case QHttpServerRequest::Method::Options:
            return "OPTIONS";
        case QHttpServerRequest::Method::Patch:
            return "PATCH";
        default:
            return "OTHER";
    }
}

void writeResponse(QHttpServerResponder& responder, const Response& r) {
    responder.writeStatusLine(QHttpServerResponder::StatusCode(r.status));
    if (!r.contentType.isEmpty())
        responder.writeHeader("Content-Type", r.contentType);
    for (const auto& [name, value] : r.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(r.body.size()));
    responder.writeBody(r.body);
}

}  // namespace

class DevServer::Http final : public QAbstractHttpServer {
public:
    explicit Http(DevServer* owner) : m_owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        Request req;
        req.method = methodName(request.method());
        // Leaving here, before the log and the route lookup, keeps an upgrade from being matched
        // as a plain GET and answered 404; acceptSocket does its own logging and matching.
        if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
            return true;  // answered by the WebSocket side (newWebSocketConnection)
        // Split the still-encoded path, then decode each segment: an encoded "/" stays inside
        // its segment, so an identifier can never add a path segment.
        req.segments = splitPath(request.url().path(QUrl::FullyEncoded));
        // The joined path no longer shows which "/" was encoded, so matching uses the segments and
        // this string serves for display and the log.
        req.path = req.segments.join(QLatin1Char('/'));
        req.query = request.query();
        // Lower-cased names are what lets bearer() find "authorization" however the client wrote
        // it. A repeated header keeps its last value.
        for (const auto& [name, value] : request.headers())
            req.headers.insert(name.toLower(), value);
        req.body = request.body();
        const QString line = req.method + QLatin1Char(' ') + req.path;
        m_owner->m_log << line;

        const Route* route = m_owner->match(req.method, req.segments, req.params);
        Response response;
        int delay = 0;
        if (!route) {
            response = Response::error(404, "not_found", "No route for " + line);
        } else {
            // The key is the route's pattern, not the requested path, so one script serves
            // whichever id comes next. A call without a route uses up no script.
            std::optional<Script> script = m_owner->takeScript(req.method, route->pattern);
            if (script)
                delay = script->delayMs;
            // A script without a response, as from delayNext or holdNext, still runs the handler
            // now: its state changes take effect at once and only the answer waits. With a
            // response the handler is skipped and changes nothing.
            if (script && script->respond)
                response = *script->respond;
            else
                response = route->handler(req);
        }
        m_owner->m_requests.push_back(req);
        // kHeld is -1, so this test must come before delay <= 0, or a held answer would be sent at
        // once.
        if (delay == Script::kHeld) {
            // The responder can only be moved while std::function needs a copyable callable, hence
            // the shared pointer. The guard turns null if the socket is deleted during the wait,
            // and the answer is then dropped.
            auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
            QPointer<QTcpSocket> guard(socket);
            m_owner->m_held.push_back([responder, response, guard]() mutable {
                if (guard)
                    writeResponse(*responder, response);
            });
        } else if (delay <= 0) {
            QHttpServerResponder responder = makeResponder(request, socket);
            writeResponse(responder, response);
        } else {
            auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
            QPointer<QTcpSocket> guard(socket);
            // With this as context object, the timer's callback is dropped if the server is
            // destroyed first.
            QTimer::singleShot(delay, this, [responder, response, guard]() mutable {
                if (guard)
                    writeResponse(*responder, response);
            });
        }
        // Also emitted for delayed and held calls, so it means the call was handled, not that its
        // answer was sent.
        Q_EMIT m_owner->requestHandled(line);
        return true;
    }

    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        QHttpServerResponder responder = makeResponder(request, socket);
        writeResponse(responder, Response::error(404, "not_found"));
    }

private:
    DevServer* m_owner;
};

DevServer::DevServer(QObject* parent) : QObject(parent), m_http(std::make_unique<Http>(this)) {
    connect(m_http.get(), &QAbstractHttpServer::newWebSocketConnection, this,
            &DevServer::acceptSocket);
    registerAllRoutes(*this);
}

DevServer::~DevServer() {
    for (auto& open : m_sockets)
        if (open.socket)
            open.socket->abort();
}

quint16 DevServer::listen(quint16 port) {
    // The stored port is the one really bound, which matters when 0 was asked for; baseUrl() is
    // only usable after this succeeds.
    m_port = m_http->listen(QHostAddress::LocalHost, port);
    return m_port;
}

QString DevServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

void DevServer::route(const QString& method, const QString& pattern, Handler handler) {
    // A later registration of the same route replaces the earlier one, so a test can play
    // an area's route with its own scripted state.
    for (Route& existing : m_routes)
        if (existing.method == method && existing.pattern == pattern) {
            // Replacing in place keeps the route's position, and with it its precedence over
            // overlapping patterns.
            existing.handler = std::move(handler);
            return;
        }
    m_routes.push_back(
        {method, pattern, pattern.split('/', Qt::SkipEmptyParts), std::move(handler), {}});
}

void DevServer::socket(const QString& pattern, SocketHandler handler) {
    // The method name "WS" lets sockets share the table, match() and the script queues with HTTP
    // routes.
    m_routes.push_back(
        {"WS", pattern, pattern.split('/', Qt::SkipEmptyParts), {}, std::move(handler)});
}

// The first fitting route wins, so a literal "hosts/new" must be registered before "hosts/{id}" to
// be reached. The returned pointer points into m_routes and is good only until a route is added.
const DevServer::Route* DevServer::match(const QString& method, const QStringList& segments,
                                         QHash<QString, QString>& params) const {
    for (const Route& route : m_routes) {
        if (route.method != method || route.parts.size() != segments.size())
            continue;
        // Collected per route, so a route that fails halfway leaves nothing in params.
        QHash<QString, QString> found;
        bool ok = true;
        for (qsizetype i = 0; i < segments.size() && ok; ++i) {
            const QString& part = route.parts[i];
            // A placeholder takes exactly one segment: "{id}" has size 4, so mid(1, 2) gives "id",
            // and "agent/hosts/h_demo/fs" against "agent/hosts/{id}/fs" stores id = h_demo.
            if (part.startsWith('{') && part.endsWith('}'))
                found.insert(part.mid(1, part.size() - 2), segments[i]);
            else
                ok = part == segments[i];
        }
        if (ok) {
            params = found;
            return &route;
        }
    }
    return nullptr;
}

void DevServer::scriptNext(const QString& method, const QString& pattern, Script script) {
    // The pattern must be spelled exactly as registered, placeholder names included, because
    // takeScript looks up the same "METHOD pattern" text.
    m_scripts[method + ' ' + pattern].append(std::move(script));
}

void DevServer::failNext(const QString& method, const QString& pattern, int status,
                         const QString& code, const QString& detail) {
    scriptNext(method, pattern, Script{Response::error(status, code, detail), 0, {}, {}});
}

void DevServer::delayNext(const QString& method, const QString& pattern, int delayMs) {
    scriptNext(method, pattern, Script{std::nullopt, delayMs, {}, {}});
}

void DevServer::holdNext(const QString& method, const QString& pattern) {
    scriptNext(method, pattern, Script{std::nullopt, Script::kHeld, {}, {}});
}

void DevServer::releaseHeld() {
    // The list is emptied before the answers run, so one held in the meantime waits for the next
    // release and cannot disturb this loop.
    for (auto& answer : std::exchange(m_held, {}))
        answer();
}

std::optional<Script> DevServer::takeScript(const QString& method, const QString& pattern) {
    auto it = m_scripts.find(method + ' ' + pattern);
    // A used-up queue stays in the map as an empty list, so both cases mean no script.
    if (it == m_scripts.end() || it->isEmpty())
        return std::nullopt;
    return it->takeFirst();
}

void DevServer::closeSockets(int code, const QString& reason, const QString& pattern) {
    for (auto& open : m_sockets) {
        // Entries stay in m_sockets after their socket is deleted; the QPointer is then null and
        // must be checked.
        if (!open.socket || (!pattern.isEmpty() && open.pattern != pattern))
            continue;
        open.socket->close(QWebSocketProtocol::CloseCode(code), reason);
    }
}

int DevServer::openSocketCount() const {
    int n = 0;
    for (const auto& open : m_sockets)
        if (open.socket && open.socket->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

void DevServer::acceptSocket() {
    while (m_http->hasPendingWebSocketConnections()) {
        QWebSocket* ws = m_http->nextPendingWebSocketConnection().release();
        // release() gives up the unique pointer's ownership, so the parent makes sure the socket
        // is deleted with the server at the latest.
        ws->setParent(this);
        Request req;
        req.method = "WS";
        const QUrl url = ws->requestUrl();
        req.segments = splitPath(url.path(QUrl::FullyEncoded));
        req.path = req.segments.join('/');
        req.query = QUrlQuery(url);
        const QNetworkRequest nr = ws->request();
        for (const QByteArray& name : nr.rawHeaderList())
            req.headers.insert(name.toLower(), nr.rawHeader(name));
        m_log << "WS " + req.path;
        const Route* route = match("WS", req.segments, req.params);
        // An unmatched socket appears in the log but is not added to the recorded requests or the
        // open sockets.
        if (!route) {
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, "no route");
            ws->deleteLater();
            continue;
        }
        m_requests.push_back(req);
        m_sockets.append({ws, route->pattern});
        std::optional<Script> script = takeScript("WS", route->pattern);
        // For sockets only closeCode and closeReason are read from the script; a scripted close
        // means the route's handler never sees the socket.
        if (script && script->closeCode) {
            ws->close(QWebSocketProtocol::CloseCode(*script->closeCode), script->closeReason);
            ws->deleteLater();
            continue;
        }
        // Connected before the handler runs, so a socket that the handler closes straight away is
        // still deleted.
        connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
        route->socketHandler(ws, req);
    }
}

}  // namespace varnu::dev
