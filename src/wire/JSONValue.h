#pragma once

#include <QJsonValue>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace varnu {

// A JSON tree for the few fields whose shape the client does not fix (error details,
// audit metadata, tool inputs, sealed payloads). Integers are held as doubles.
class JSONValue {
public:
    enum class Kind { string, number, boolean, object, array, null };
    using Object = std::map<QString, JSONValue>;
    using Array = std::vector<JSONValue>;

    JSONValue() = default;  // null
    static JSONValue string(QString s);
    static JSONValue number(double d);
    static JSONValue boolean(bool b);
    static JSONValue object(Object o);
    static JSONValue array(Array a);
    static JSONValue null() { return JSONValue(); }

    Kind kind() const { return m_kind; }
    bool isNull() const { return kind() == Kind::null; }
    // The payload of the matching kind; the empty value of that type otherwise.
    QString toString() const;
    double toNumber() const;
    bool toBool() const;
    Object toObject() const;
    Array toArray() const;

    // Any JSON value; undefined counts as null. Never fails.
    static JSONValue fromQJsonValue(const QJsonValue& v);
    QJsonValue toQJsonValue() const;

    // Plain text of the value for tool details and activity lists: strings as they are,
    // booleans "yes"/"no", null "", whole numbers without a fraction, other numbers in
    // their shortest form (exponent below 0.0001), arrays joined by ", ", objects as
    // "key=value" sorted by key and joined by " ".
    QString displayText() const;

    // Same kind and equal payloads; numbers as doubles, objects regardless of order.
    bool operator==(const JSONValue& other) const;

private:
    // A value of `kind` with `payload` in the member that holds it.
    template <auto Member, typename Payload>
    static JSONValue holding(Kind kind, Payload payload);

    // Containers are shared: values are immutable, so copies stay cheap.
    Kind m_kind = Kind::null;
    QString m_string;
    double m_number = 0;
    bool m_bool = false;
    std::shared_ptr<const Object> m_object;
    std::shared_ptr<const Array> m_array;
};

}  // namespace varnu
