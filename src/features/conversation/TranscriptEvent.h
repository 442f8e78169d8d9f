#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "wire/JSONValue.h"

namespace varnu {

// One entry of an agent's conversation as the client receives it. Decoding is lenient:
// only a non-empty id is required; every other value that is absent, null or of another
// JSON type takes its default, and one bad element of a list never spoils the others.
struct TranscriptEvent {
    struct ToolCall {
        QString id;    // the tool-use id a result names in `toolUseId`
        QString name;  // "Bash", "Read", "mcp__srv__tool", ...
        std::map<QString, JSONValue> input;
        bool operator==(const ToolCall&) const = default;
    };
    struct ToolResult {
        QString toolUseId;
        std::optional<QString> content;
        bool isError = false;
        std::optional<QString> filePath;
        std::vector<QStringList> patch;  // hunks of lines, each starting "+", "-" or context
        std::optional<QString> stdoutText;
        std::optional<QString> stderrText;
        bool operator==(const ToolResult&) const = default;
    };

    QString id;
    QString role;
    QString kind;
    std::optional<QString> at;
    std::optional<QString> text;
    std::optional<QString> notice;
    bool meta = false;
    bool sidechain = false;
    qint64 truncated = 0;  // bytes of this event's content left out before sending
    std::optional<ToolCall> tool;
    std::optional<ToolResult> result;
    std::optional<QString> imageType;
    std::optional<qint64> imageBytes;

    bool operator==(const TranscriptEvent&) const = default;

    // One event from a JSON value; none when it is not an object or has no usable id.
    static std::optional<TranscriptEvent> fromJson(const QJsonValue& value);
    // The events of a frame's "events" member in order, undecodable elements left out;
    // anything but an array gives none. Duplicate ids are kept (merging drops them).
    static std::vector<TranscriptEvent> list(const QJsonValue& events);
};

}  // namespace varnu
