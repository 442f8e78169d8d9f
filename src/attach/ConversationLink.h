#pragma once

#include <QString>
#include <functional>

namespace varnu {

// The transcript model of a workspace as the live session feeds it: transcript frames of
// the attach socket go in, its subscription requests go out on the same socket.
class ConversationLink {
public:
    virtual ~ConversationLink() = default;
    virtual void setEncrypted(bool encrypted) = 0;
    virtual void setAttached(bool attached) = 0;
    virtual void setKeyReady(bool ready) = 0;
    virtual void subscribe() = 0;
    virtual void ingest(const QString& frame) = 0;

    // Set by the session: sends a text frame on the attach socket.
    std::function<void(const QString&)> send;
};

}  // namespace varnu
