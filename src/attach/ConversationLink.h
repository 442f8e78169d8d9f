#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "e2e/EncBlock.h"

namespace varnu {

// The transcript model of a workspace as its feeder drives it: the live session over the
// attach socket, or the read-only watcher over its own socket. Transcript frames go in, its
// subscription requests go out on the same socket.
class ConversationLink {
public:
    virtual ~ConversationLink() = default;
    virtual void setEncrypted(bool encrypted) = 0;
    virtual void setAttached(bool attached) = 0;
    virtual void setKeyReady(bool ready) = 0;
    virtual void subscribe() = 0;
    // One transcript frame as received (UTF-8).
    virtual void ingest(const QByteArray& frame) = 0;
    // The person has the conversation open; showing subscribes, hiding unsubscribes.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;

    // Set by the feeder: sends a text frame on its socket.
    std::function<void(const QString&)> send;
    // Set by the feeder: opens a sealed body under its frame type and sequence number
    // through the feeder's encrypted channel; none when it does not open.
    std::function<std::optional<QByteArray>(const EncBlock&, const QString&, qint64)> openSealed;
};

}  // namespace varnu
