#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

#include "e2e/EncBlock.h"
#include "features/conversation/TranscriptEvent.h"

namespace varnu {

class JsonReader;

// One transcript frame from the server, its members read but its body left as it came. A
// present member of the wrong type (a non-integer "seq", a non-Bool "available", an
// envelope with a mistyped field) drops the whole frame; null counts as absent.
struct TranscriptFrame {
    QString type;
    QJsonValue body = QJsonValue::Undefined;  // any JSON value
    std::optional<EncBlock> enc;
    std::optional<qint64> seq;
    std::optional<bool> available;
    std::optional<QString> reason;
    std::optional<QString> cliAgent;

    // The frame as received (UTF-8); nothing for a text that is not such an object.
    static std::optional<TranscriptFrame> decode(const QByteArray& utf8);
    static TranscriptFrame fromJson(const JsonReader& r);
    // A body opened from its sealed envelope: any JSON value; nothing for text that is not.
    static std::optional<QJsonValue> decodeBody(const QByteArray& utf8);
};

// A frame's body as the model takes it: its events and a page's cursor. Reading it is the
// costly part of a frame, so it may run away from the model's thread; it touches nothing
// shared.
struct TranscriptBody {
    std::vector<TranscriptEvent> events;
    bool reset = false;
    bool hasMore = false;
    qint64 start = 0;

    // Nothing when the body is not an object.
    static std::optional<TranscriptBody> read(const QJsonValue& body);
};

// A frame read whole: its members, and its clear body when it has one (a sealed body is
// opened later, by the model). `frame` is none for a text that is not a frame.
struct TranscriptRead {
    std::optional<TranscriptFrame> frame;
    std::optional<TranscriptBody> body;

    static TranscriptRead of(const QByteArray& utf8);
};

// A sealed body once opened: `json` is false for text that is not JSON at all.
struct OpenedBody {
    bool json = false;
    std::optional<TranscriptBody> body;

    static OpenedBody of(const QByteArray& utf8);
};

}  // namespace varnu
