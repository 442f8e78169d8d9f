#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "wire/JSONValue.h"

namespace varnu {

// One entry of an agent's conversation as the client receives it. Decoding is lenient:
// only a non-empty id is required; every other value that is absent, null or of another
// JSON type takes its default, and one bad element of a list never spoils the others.
struct TranscriptEvent {
    // A part most events leave out (a tool call, a tool result), held once and shared
    // between copies of the event: an event is copied into the blocks and tool pairs that
    // show it, and kept inline the parts would cost every copy of every event their size.
    // Read like std::optional; `edit()` gives the event a copy of its own to change.
    template <typename T>
    class Part {
    public:
        Part() = default;
        Part(std::nullopt_t) {}                                            // NOLINT: as optional
        Part(T value) : m_value(std::make_shared<T>(std::move(value))) {}  // NOLINT: as optional
        bool has_value() const { return m_value != nullptr; }
        explicit operator bool() const { return has_value(); }
        const T& operator*() const { return *m_value; }
        const T* operator->() const { return m_value.get(); }
        const T& value() const {
            if (!m_value)
                throw std::bad_optional_access();
            return *m_value;
        }
        // The part to change, this copy's own (a default one when there was none).
        T& edit() {
            if (!m_value)
                m_value = std::make_shared<T>();
            else if (m_value.use_count() > 1)
                m_value = std::make_shared<T>(*m_value);
            return *m_value;
        }
        bool operator==(const Part& other) const {
            return m_value == other.m_value ||
                   (m_value && other.m_value && *m_value == *other.m_value);
        }
        bool operator==(std::nullopt_t) const { return !m_value; }

    private:
        std::shared_ptr<T> m_value;
    };
    // A tool call's arguments, read as a map. Shared between copies: an event is copied into
    // the blocks that show it, and a conversation holds tens of thousands of calls.
    class ToolInput {
    public:
        using Map = std::map<QString, JSONValue>;
        ToolInput() = default;
        ToolInput(Map map)  // NOLINT: a map is an input
            : m_map(map.empty() ? nullptr : std::make_shared<const Map>(std::move(map))) {}
        const Map& map() const { return m_map ? *m_map : none(); }
        operator const Map&() const { return map(); }  // NOLINT: read where a map is
        Map::const_iterator begin() const { return map().begin(); }
        Map::const_iterator end() const { return map().end(); }
        Map::const_iterator find(const QString& key) const { return map().find(key); }
        const JSONValue& at(const QString& key) const { return map().at(key); }
        bool empty() const { return !m_map || m_map->empty(); }
        std::size_t size() const { return m_map ? m_map->size() : 0; }
        bool operator==(const ToolInput& other) const { return map() == other.map(); }

    private:
        static const Map& none() {
            static const Map none;
            return none;
        }
        std::shared_ptr<const Map> m_map;
    };
    struct ToolCall {
        QString id;    // the tool-use id a result names in `toolUseId`
        QString name;  // "Bash", "Read", "mcp__srv__tool", ...
        ToolInput input;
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
    Part<ToolCall> tool;
    Part<ToolResult> result;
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
