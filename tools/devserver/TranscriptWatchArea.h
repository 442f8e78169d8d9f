#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QWebSocket;

namespace varnu::dev {

// What tests script about the transcript watch sockets, and what they said.
struct TranscriptWatchArea {
    struct Refusal {
        int code = 4503;
        QString reason;
    };
    QList<Refusal> refusals;  // one per connection, in order, before "watching" starts
    std::function<bool(const QString& token)> acceptToken;  // default: the caller check
    QString helloAnswer;                                    // sent back for a "hello" (empty: none)
    QStringList received;
    QStringList tokens;  // the bearer of every connection, in order
    int connections = 0;
    QList<QPointer<QWebSocket>> sockets;
    // Who reads on each socket of a signed-in caller, so a revoke can stop them at once.
    struct Reader {
        QPointer<QWebSocket> ws;
        QString userId;
        QString workspaceId;
    };
    QList<Reader> readers;
    QStringList refusedInput;  // frames a reader sent that a reader may not send
};

}  // namespace varnu::dev
