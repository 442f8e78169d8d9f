#pragma once

// Strict, typed reading and writing of control-plane JSON.
//
// A plain record lists its members once (wire/JsonFields.h) and is read and written through
// that list; a record with rules of its own reads itself member by member:
//
//   static Workspace fromJson(const JsonReader& r) {
//       Workspace w;
//       w.id = r.required<QString>("id");                    // absent/null: fails
//       w.name = r.value<QString>("name", w.name);             // absent/null: default
//       w.branch = r.optional<QString>("branch");             // absent/null: nullopt
//       w.createdAt = r.optional<QDateTime>("createdAt");     // ISO-8601 with a zone
//       w.tags = r.value<std::vector<Tag>>("tags", {});      // every element must decode
//       return w;
//   }
//   QJsonObject toJson() const {                              // only if it is ever written
//       return JsonWriter().set("id", id).setIfPresent("branch", branch).object();
//   }
//
// A present value of the wrong JSON type always fails, also for optional fields, and the
// failure travels up: one bad element fails the whole answer. Keys a record does not read
// are ignored. A failure is a DecodeError naming the path ("workspaces[1].isGit") and the
// reason ("expected a boolean, found a string"), never the value: bodies carry tokens.
//
// Leaf types: QString, bool, qint64, int, double, QDateTime, JSONValue; containers:
// std::vector<T>, QList<T>, std::map<QString, T>; any type with `static T fromJson(const
// JsonReader&)` or a `static const JsonFields<T> json` list; string enumerations described by a
// `WireEnum<E>` specialisation (see below). Anything else: specialise `JsonCodec<T>`.

#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace varnu {

class JSONValue;
class JsonReader;
class JsonWriter;

// A member name: a string literal, kept without copying.
struct JsonKey {
    template <std::size_t N>
    constexpr JsonKey(const char (&text)[N]) : view(text, qsizetype(N - 1)) {}
    constexpr explicit JsonKey(QLatin1StringView text) : view(text) {}
    QLatin1StringView view;
};

// Where a value sits inside an answer. Nodes live on the stack of the decoding functions
// and are turned into text only when something fails.
struct JsonPath {
    const JsonPath* parent = nullptr;
    QLatin1StringView key;                // a member name, or
    const QString* dynamicKey = nullptr;  // a map key, or
    qsizetype index = -1;                 // an array index
    QString toString() const;             // "workspaces[1].isGit"; "" for the root
};

// A JSON answer that does not fit the record. `reason` never quotes the value.
class DecodeError : public std::exception {
public:
    DecodeError(QString path, QString reason);
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }
    // "workspaces[1].isGit: expected a boolean, found a string"
    QString description() const;
    const char* what() const noexcept override { return m_what.constData(); }

    [[noreturn]] static void wrongType(const JsonPath& at, const char* expected,
                                       const QJsonValue& found);
    [[noreturn]] static void wrongType(const JsonPath& at, const char* expected,
                                       QJsonValue::Type found);
    [[noreturn]] static void fail(const JsonPath& at, const QString& reason);

private:
    QString m_path;
    QString m_reason;
    QByteArray m_what;
};

// A string enumeration: specialise with the cases and the case that unlisted strings
// decode to, e.g.
//   template <> struct WireEnum<WorkspaceMode> {
//       static constexpr WireEnumCase<WorkspaceMode> cases[] = {
//           {WorkspaceMode::direct, "direct"}, {WorkspaceMode::worktree, "worktree"},
//           {WorkspaceMode::unknown, "unknown"}};
//       static constexpr WorkspaceMode unknown = WorkspaceMode::unknown;
//   };
// Decoding needs a JSON string; an unlisted string gives `unknown`. `parseWireEnum` (the
// raw-value parse) gives nullopt for an unlisted string instead.
// A decoded number as a whole 64-bit value, rounded toward zero; nullopt when it is not
// finite or lies outside the signed 64-bit range, where a plain cast is undefined behaviour.
// Every conversion of a decoded double to an integer goes through here.
std::optional<qint64> checkedInt64(double d);

template <typename E>
struct WireEnumCase {
    E value;
    const char* raw;
};
template <typename E>
struct WireEnum;

template <typename E>
concept WireEnumType = std::is_enum_v<E> && requires {
    WireEnum<E>::cases;
    WireEnum<E>::unknown;
};

template <WireEnumType E>
std::optional<E> parseWireEnum(QStringView raw) {
    for (const auto& c : WireEnum<E>::cases)
        if (raw == QLatin1StringView(c.raw))
            return c.value;
    return std::nullopt;
}

template <WireEnumType E>
QString wireEnumRaw(E value) {
    for (const auto& c : WireEnum<E>::cases)
        if (c.value == value)
            return QString::fromLatin1(c.raw);
    return {};
}

// The conversion of one C++ type from and to a JSON value. `decode` receives a value that
// is present and not null; absence and null are handled by JsonReader. Codecs of leaves
// that read text also decode a QJsonValueConstRef, reading in place in the object rather
// than through a copied QJsonValue (which takes a reference on the whole document); any
// other codec receives such a member converted to a QJsonValue.
template <typename T>
struct JsonCodec;

// A record's members on the wire, listed once beside its definition (wire/JsonFields.h
// makes the list): one routine reads and writes every record so described.
template <typename Record>
struct JsonField {
    JsonKey key;
    void (*read)(const JsonReader& r, JsonKey key, Record& into);
    void (*write)(JsonWriter& w, JsonKey key, const Record& from);
};

template <typename Record>
class JsonFields {
public:
    template <std::size_t N>
    constexpr JsonFields(const JsonField<Record> (&fields)[N]) : m_fields(fields), m_count(N) {}
    // Members in the order of the list: the first that does not read is the one reported.
    Record read(const JsonReader& r) const {
        Record out{};
        for (std::size_t i = 0; i < m_count; ++i)
            m_fields[i].read(r, m_fields[i].key, out);
        return out;
    }
    // Absent optionals are left out; every other member is written.
    QJsonObject write(const Record& record) const;

private:
    const JsonField<Record>* m_fields;
    std::size_t m_count;
};

// A record read by a `fromJson` of its own, or described by a `json` list of its members.
template <typename T>
concept JsonRecord = requires(const JsonReader& r) {
    { T::fromJson(r) } -> std::same_as<T>;
}
|| requires(const JsonReader& r) {
    { T::json.read(r) } -> std::same_as<T>;
};

template <typename T>
concept JsonWritableRecord = requires(const T& t) {
    { t.toJson() } -> std::same_as<QJsonObject>;
};

template <>
struct JsonCodec<QString> {
    static QString decode(const QJsonValue& v, const JsonPath& at);
    static QString decode(QJsonValueConstRef v, const JsonPath& at);
    static QJsonValue encode(const QString& s) { return s; }
};
template <>
struct JsonCodec<bool> {
    static bool decode(const QJsonValue& v, const JsonPath& at);
    static bool decode(QJsonValueConstRef v, const JsonPath& at);
    static QJsonValue encode(bool b) { return b; }
};
// Whole numbers in the signed 64-bit range; a fraction fails.
template <>
struct JsonCodec<qint64> {
    static qint64 decode(const QJsonValue& v, const JsonPath& at);
    static QJsonValue encode(qint64 n) { return n; }
};
template <>
struct JsonCodec<int> {
    static int decode(const QJsonValue& v, const JsonPath& at);
    static QJsonValue encode(int n) { return n; }
};
template <>
struct JsonCodec<double> {
    static double decode(const QJsonValue& v, const JsonPath& at);
    static QJsonValue encode(double d) { return d; }
};
// ISO-8601 internet date-time with a zone, with or without fractional seconds.
template <>
struct JsonCodec<QDateTime> {
    static QDateTime decode(const QJsonValue& v, const JsonPath& at);
    static QDateTime decode(QJsonValueConstRef v, const JsonPath& at);
    static QJsonValue encode(const QDateTime& d);
};
template <>
struct JsonCodec<JSONValue> {
    static JSONValue decode(const QJsonValue& v, const JsonPath& at);
    static QJsonValue encode(const JSONValue& v);
};

template <WireEnumType E>
struct JsonCodec<E> {
    static E decode(const QJsonValue& v, const JsonPath& at) { return decodeText(v, at); }
    static E decode(QJsonValueConstRef v, const JsonPath& at) { return decodeText(v, at); }
    template <typename Value>
    static E decodeText(const Value& v, const JsonPath& at) {
        if (!v.isString())
            DecodeError::wrongType(at, "a string", v.type());
        return parseWireEnum<E>(v.toString()).value_or(WireEnum<E>::unknown);
    }
    static QJsonValue encode(E e) { return wireEnumRaw(e); }
};

namespace detail {
// Defined below JsonReader, which it needs complete. A plain function template rather than
// an out-of-line member of the constrained specialisation, which not every compiler matches
// to its declaration.
template <JsonRecord T>
T decodeRecord(const QJsonValue& v, const JsonPath& at);
}  // namespace detail

template <JsonRecord T>
struct JsonCodec<T> {
    static T decode(const QJsonValue& v, const JsonPath& at) {
        return detail::decodeRecord<T>(v, at);
    }
    static QJsonValue encode(const T& t) requires JsonWritableRecord<T> { return t.toJson(); }
};

// Encode-only records (requests).
template <typename T>
requires(JsonWritableRecord<T> && !JsonRecord<T>) struct JsonCodec<T> {
    static QJsonValue encode(const T& t) { return t.toJson(); }
};

namespace detail {
template <typename List>
List decodeList(const QJsonValue& v, const JsonPath& at) {
    if (!v.isArray())
        DecodeError::wrongType(at, "an array", v);
    const QJsonArray array = v.toArray();
    List out;
    out.reserve(array.size());
    qsizetype i = 0;
    for (const QJsonValue& element : array) {
        JsonPath here{&at, {}, nullptr, i++};
        if (element.isNull() || element.isUndefined())
            DecodeError::fail(here, QStringLiteral("expected a value, found null"));
        out.push_back(JsonCodec<typename List::value_type>::decode(element, here));
    }
    return out;
}
template <typename List>
QJsonValue encodeList(const List& list) {
    QJsonArray array;
    for (const auto& element : list)
        array.append(JsonCodec<typename List::value_type>::encode(element));
    return array;
}
}  // namespace detail

template <typename T>
struct JsonCodec<std::vector<T>> {
    static std::vector<T> decode(const QJsonValue& v, const JsonPath& at) {
        return detail::decodeList<std::vector<T>>(v, at);
    }
    static QJsonValue encode(const std::vector<T>& list) { return detail::encodeList(list); }
};
template <typename T>
struct JsonCodec<QList<T>> {
    static QList<T> decode(const QJsonValue& v, const JsonPath& at) {
        return detail::decodeList<QList<T>>(v, at);
    }
    static QJsonValue encode(const QList<T>& list) { return detail::encodeList(list); }
};
template <typename T>
struct JsonCodec<std::map<QString, T>> {
    static std::map<QString, T> decode(const QJsonValue& v, const JsonPath& at) {
        if (!v.isObject())
            DecodeError::wrongType(at, "an object", v);
        const QJsonObject object = v.toObject();
        std::map<QString, T> out;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            JsonPath here{&at, {}, &key, -1};
            const QJsonValue element = it.value();
            if (element.isNull() || element.isUndefined())
                DecodeError::fail(here, QStringLiteral("expected a value, found null"));
            out.emplace(key, JsonCodec<T>::decode(element, here));
        }
        return out;
    }
    static QJsonValue encode(const std::map<QString, T>& map) {
        QJsonObject object;
        for (const auto& [key, value] : map)
            object.insert(key, JsonCodec<T>::encode(value));
        return object;
    }
};

namespace detail {

// The member names of the objects one record type reads, as the last objects of that type
// carried them. Qt's own member lookup is a binary search that compares the stored UTF-8
// name with the wanted one a character at a time, and on long lists it was most of the
// decoding time. The objects of one answer nearly always carry the same members in the
// same order, so a reader first checks that its object has exactly a remembered set of
// names in the remembered order (a length and byte comparison per member) and then answers
// every lookup by position. Answers are exact: a layout only serves an object it was just
// compared with, and an object that matches none is learned as a new layout.
class JsonLayout {
public:
    // Exactly these names, in this order.
    bool matches(const QCborMap& members) const;
    void learn(const QCborMap& members);
    // Where `key` sits among the members, or -1 when it is not one of them. `call` numbers
    // the lookups of one record, so a record reading its keys in the same order as the
    // previous one finds each without searching.
    qsizetype position(qsizetype call, QLatin1StringView key) {
        if (call < qsizetype(m_hints.size())) {
            const qsizetype hint = m_hints[std::size_t(call)];
            if (hint >= 0 && m_names[std::size_t(hint)].is(key))
                return m_names[std::size_t(hint)].position;
        }
        return search(call, key);
    }
    // Changes whenever the layout is relearned; a reader holding an older one stops using it.
    quint64 generation() const { return m_generation; }

private:
    qsizetype search(qsizetype call, QLatin1StringView key);

    struct Name {
        QByteArray latin1;  // the name, when Latin-1 can spell it (keys are Latin-1)
        bool spellable;
        qsizetype position;  // -1: asked for and absent
        bool is(QLatin1StringView key) const {
            if (!spellable || latin1.size() != key.size())
                return false;
            // Names are short: eight bytes at a time, inline, beats a call.
            const char* a = latin1.constData();
            const char* b = key.data();
            const qsizetype n = key.size();
            qsizetype i = 0;
            for (; i + 8 <= n; i += 8) {
                quint64 x, y;
                std::memcpy(&x, a + i, 8);
                std::memcpy(&y, b + i, 8);
                if (x != y)
                    return false;
            }
            for (; i < n; ++i) {
                if (a[i] != b[i])
                    return false;
            }
            return true;
        }
    };
    std::vector<QCborValue> m_keys;  // the member names in storage order
    qsizetype m_size = 0;
    std::vector<Name> m_names;
    std::vector<qsizetype> m_hints;  // call number -> index into m_names, or -1
    quint64 m_generation = 0;
};

// A few layouts per record type (lists mixing objects with and without optional members
// alternate between them), replaced in turn.
class JsonLayouts {
public:
    JsonLayout& match(const QJsonObject& object);

private:
    static constexpr int kCount = 4;
    JsonLayout m_layouts[kCount];
    int m_next = 0;
};

}  // namespace detail

// Reads the members of one JSON object. See the top of this file for the conventions.
class JsonReader {
public:
    JsonReader(const QJsonObject& object, const JsonPath& at) : m_object(object), m_at(at) {}
    // Looks members up through the layouts remembered for the object's record type.
    JsonReader(const QJsonObject& object, const JsonPath& at, detail::JsonLayouts& layouts)
        : m_object(object),
          m_at(at),
          m_layout(&layouts.match(object)),
          m_generation(m_layout->generation()) {}

    // Present, not null and of the right type; else DecodeError.
    template <typename T>
    T required(JsonKey key) const {
        const Member v = find(key.view);
        JsonPath here{&m_at, key.view};
        const QJsonValue::Type type = v.type();
        if (type == QJsonValue::Undefined)
            DecodeError::fail(here, QStringLiteral("required key is missing"));
        if (type == QJsonValue::Null)
            DecodeError::fail(here, QStringLiteral("required key is null"));
        return v.template decode<T>(here);
    }

    // Absent or null gives nullopt; a present value must have the right type.
    template <typename T>
    std::optional<T> optional(JsonKey key) const {
        const Member v = find(key.view);
        if (v.isAbsentOrNull())
            return std::nullopt;
        JsonPath here{&m_at, key.view};
        return v.template decode<T>(here);
    }

    // Absent or null gives `fallback`; a present value must have the right type.
    template <typename T>
    T value(JsonKey key, T fallback) const {
        const Member v = find(key.view);
        if (v.isAbsentOrNull())
            return fallback;
        JsonPath here{&m_at, key.view};
        return v.template decode<T>(here);
    }

    // Present and not null.
    bool has(JsonKey key) const { return !find(key.view).isAbsentOrNull(); }

    // For the few records with rules of their own.
    const QJsonObject& object() const { return m_object; }
    const JsonPath& path() const { return m_at; }
    [[noreturn]] void fail(JsonKey key, const QString& reason) const {
        JsonPath here{&m_at, key.view};
        DecodeError::fail(here, reason);
    }

private:
    // A member in place in the object (found through a layout), or a copy (undefined when
    // absent).
    class Member {
    public:
        explicit Member(QJsonValueConstRef ref) : m_ref(ref) {}
        explicit Member(QJsonValue value) : m_value(std::move(value)) {}
        QJsonValue::Type type() const { return m_ref ? m_ref->type() : m_value->type(); }
        bool isAbsentOrNull() const {
            const QJsonValue::Type t = type();
            return t == QJsonValue::Undefined || t == QJsonValue::Null;
        }
        template <typename T>
        T decode(const JsonPath& at) const {
            return m_ref ? JsonCodec<T>::decode(*m_ref, at) : JsonCodec<T>::decode(*m_value, at);
        }

    private:
        std::optional<QJsonValueConstRef> m_ref;  // exactly one of the two
        std::optional<QJsonValue> m_value;
    };

    Member find(QLatin1StringView key) const;

    const QJsonObject& m_object;
    const JsonPath& m_at;
    detail::JsonLayout* m_layout = nullptr;
    quint64 m_generation = 0;
    mutable qsizetype m_calls = 0;
};

template <JsonRecord T>
T detail::decodeRecord(const QJsonValue& v, const JsonPath& at) {
    if (!v.isObject())
        DecodeError::wrongType(at, "an object", v);
    const QJsonObject object = v.toObject();
    // Made when a thread first reads this type: held in place, the layouts of every record
    // type would be tens of kilobytes that each new thread, the app's first included, clears.
    static thread_local std::unique_ptr<detail::JsonLayouts> layouts;
    if (!layouts)
        layouts = std::make_unique<detail::JsonLayouts>();
    const JsonReader reader(object, at, *layouts);
    if constexpr (requires { T::json; })
        return T::json.read(reader);
    else
        return T::fromJson(reader);
}

// Builds one JSON object for a request body (or a devserver answer). Absent optionals
// leave their key out; null is written only through `setNull`.
class JsonWriter {
public:
    template <typename T>
    JsonWriter& set(JsonKey key, const T& value) {
        m_object.insert(key.view, JsonCodec<T>::encode(value));
        return *this;
    }
    JsonWriter& set(JsonKey key, const char* value) {
        m_object.insert(key.view, QString::fromUtf8(value));
        return *this;
    }
    template <typename T>
    JsonWriter& setIfPresent(JsonKey key, const std::optional<T>& value) {
        if (value)
            m_object.insert(key.view, JsonCodec<T>::encode(*value));
        return *this;
    }
    JsonWriter& setNull(JsonKey key) {
        m_object.insert(key.view, QJsonValue(QJsonValue::Null));
        return *this;
    }
    const QJsonObject& object() const { return m_object; }

private:
    QJsonObject m_object;
};

template <typename Record>
QJsonObject JsonFields<Record>::write(const Record& record) const {
    JsonWriter w;
    for (std::size_t i = 0; i < m_count; ++i)
        m_fields[i].write(w, m_fields[i].key, record);
    return w.object();
}

}  // namespace varnu
