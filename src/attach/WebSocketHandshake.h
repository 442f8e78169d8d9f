#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

namespace varnu {

// The client's side of the WebSocket opening handshake (RFC 6455, section 4): the upgrade
// request with a fresh key and the bearer token, and the check of the server's answer.
struct WebSocketHandshake {
    enum class Answer { incomplete, accepted, refused };
    // A server's answer head longer than this is refused.
    static constexpr qsizetype kMaxHead = 16 * 1024;

    // 16 random bytes in Base64.
    static QByteArray newKey();
    static QByteArray request(const QUrl& url, QByteArrayView key, QByteArrayView bearer);
    static QByteArray acceptFor(QByteArrayView key);
    // Reads the answer at the start of `bytes`: incomplete until its blank line, then
    // accepted only for a 101 that upgrades to websocket with the accept value of `key` and
    // no extension or subprotocol (none was offered). `headSize` gets the bytes of the head;
    // what follows is the first of the server's frames.
    static Answer readAnswer(QByteArrayView bytes, QByteArrayView key, qsizetype* headSize);
};

}  // namespace varnu
