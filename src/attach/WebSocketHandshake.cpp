/*
 * Writes the HTTP upgrade request of a WebSocket client and judges the server's answer; it does no
 * input or output of its own. The caller makes a key, sends it in the request and passes the same
 * key back with the bytes received, because the answer must hold a hash of it. No state is kept
 * between calls: while the answer is incomplete, the caller keeps its bytes and hands them over
 * again from the first one.
 */
#include "attach/WebSocketHandshake.h"

#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>
#include <algorithm>

namespace varnu {

namespace {

QByteArrayView trimmed(QByteArrayView s) {
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    // Lines are cut at the first CRLF, so a '\r' still here is an extra one before it, as in
    // "websocket\r\r\n".
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.chop(1);
    return s;
}

bool sameWord(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A comma-separated header value holds `token` as one of its items.
bool hasToken(QByteArrayView value, QByteArrayView token) {
    // Whole items are compared: "keep-alive, Upgrade" gives "keep-alive" and " Upgrade", and the
    // second matches "upgrade" once trimmed; "upgrade-x" would not.
    while (!value.isEmpty()) {
        const qsizetype comma = value.indexOf(',');
        const QByteArrayView item = comma < 0 ? value : value.first(comma);
        if (sameWord(trimmed(item), token))
            return true;
        value = comma < 0 ? QByteArrayView() : value.sliced(comma + 1);
    }
    return false;
}

bool isHeaderToken(QByteArrayView value) {
    // True for an empty value, so the caller tests for that itself. Bytes from 0x80 up fail
    // whether char is signed (negative) or not (above 0x7E).
    return std::all_of(value.begin(), value.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

QByteArray WebSocketHandshake::newKey() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toBase64();
}

QByteArray WebSocketHandshake::request(const QUrl& url, QByteArrayView key, QByteArrayView bearer) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // The authority without user information; the port only when not the scheme's own.
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets; "::1" on port 8080 must become "[::1]:8080", or
    // the port would read as part of the address.
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme() == QLatin1String("wss") ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());
    QByteArray out;
    out += "GET " + target + " HTTP/1.1\r\n";
    out += "Host: " + host + "\r\n";
    out += "Upgrade: websocket\r\n";
    out += "Connection: Upgrade\r\n";
    out += "Sec-WebSocket-Key: " + key.toByteArray() + "\r\n";
    out += "Sec-WebSocket-Version: 13\r\n";
    // The token comes from the control plane's answer: one that could end the header line
    // (or holds anything but printable ASCII) is left out, so the server refuses the
    // upgrade as unauthorised and it never adds a header or a request of its own.
    if (!bearer.isEmpty() && isHeaderToken(bearer))
        out += "Authorization: Bearer " + bearer.toByteArray() + "\r\n";
    out += "\r\n";
    return out;
}

QByteArray WebSocketHandshake::acceptFor(QByteArrayView key) {
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    // The key is hashed as its Base64 text, not decoded first; the 20-byte digest becomes 28
    // characters.
    sha1.addData(key);
    sha1.addData(QByteArrayView("258EAFA5-E914-47DA-95CA-C5AB0DC85B11"));
    return sha1.result().toBase64();
}

WebSocketHandshake::Answer WebSocketHandshake::readAnswer(QByteArrayView bytes, QByteArrayView key,
                                                          qsizetype* headSize) {
    const qsizetype end = bytes.first(std::min(bytes.size(), kMaxHead)).indexOf("\r\n\r\n");
    if (end < 0)
        return bytes.size() >= kMaxHead ? Answer::refused : Answer::incomplete;
    // Set before the lines are judged, so a refused head has its size too; an incomplete or
    // overlong one leaves it untouched.
    if (headSize)
        *headSize = end + 4;
    // Keeping the last line's CRLF and dropping the blank line lets indexOf below find an end for
    // each line, never -1.
    QByteArrayView head = bytes.first(end + 2);  // every line ends in CRLF
    bool first = true;
    bool upgrade = false;
    bool connection = false;
    bool accept = false;
    const QByteArray expected = acceptFor(key);
    while (!head.isEmpty()) {
        const qsizetype eol = head.indexOf("\r\n");
        const QByteArrayView line = head.first(eol);
        head = head.sliced(eol + 2);
        if (first) {
            first = false;
            // "HTTP/1.1 101 Switching Protocols" (the reason phrase is free text).
            if (!line.startsWith("HTTP/1.1 101") || (line.size() > 12 && line[12] != ' '))
                return Answer::refused;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return Answer::refused;
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = trimmed(line.sliced(colon + 1));
        // A repeated Upgrade or accept header counts with its last value, while Connection may be
        // spread over several lines.
        if (sameWord(name, "upgrade"))
            upgrade = sameWord(value, "websocket");
        else if (sameWord(name, "connection"))
            connection = connection || hasToken(value, "upgrade");
        else if (sameWord(name, "sec-websocket-accept"))
            accept = value == QByteArrayView(expected);
        else if (sameWord(name, "sec-websocket-extensions") ||
                 sameWord(name, "sec-websocket-protocol"))
            return Answer::refused;
    }
    return upgrade && connection && accept ? Answer::accepted : Answer::refused;
}

}  // namespace varnu
