/*
 * Builds JSON trees, compares them, and converts them to and from Qt's JSON values and into
 * display text. The factories go through `holding`, which sets the kind together with the one
 * member that carries its payload. Every reader checks the kind before touching a payload, and the
 * container pointers are dereferenced on that basis. Conversion, comparison and display recurse
 * into the elements. The codec at the end lets a tree be a field of a record.
 */
#include "wire/JSONValue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

#include "wire/JsonReader.h"

namespace varnu {

namespace {

QString numberText(double d) {
    if (d == 0)
        return QStringLiteral("0");                   // also -0
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // A whole number goes through qint64 so that it prints all its digits: 3.0 gives "3". 1e20 is
    // whole too, but checkedInt64 refuses it, so it falls through to the exponent form, as
    // infinity does.
    if (std::trunc(d) == d)
        if (const std::optional<qint64> whole = checkedInt64(d))
            return QString::number(*whole);
    // Shortest round-trip digits: positional down to a magnitude of 0.0001 ("0.0001"),
    // exponent form below it ("1e-05") and for whole numbers beyond 64 bits ("1e+20").
    if (!std::isfinite(d) || std::fabs(d) < 1e-4 || std::fabs(d) >= kLimit)
        return QString::number(d, 'e', QLocale::FloatingPointShortest);
    // Only fractions with a magnitude of at least 0.0001 get here, such as 0.25; whole numbers
    // have returned on one of the paths above.
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

}  // namespace

template <auto Member, typename Payload>
JSONValue JSONValue::holding(Kind kind, Payload payload) {
    // Starts as null, so the members of the other kinds keep their defaults. The kind and the
    // member must agree, since readers choose the member by kind alone.
    JSONValue v;
    v.m_kind = kind;
    v.*Member = std::move(payload);
    return v;
}

JSONValue JSONValue::string(QString s) {
    return holding<&JSONValue::m_string>(Kind::string, std::move(s));
}
JSONValue JSONValue::number(double d) {
    return holding<&JSONValue::m_number>(Kind::number, d);
}
JSONValue JSONValue::boolean(bool b) {
    return holding<&JSONValue::m_bool>(Kind::boolean, b);
}
JSONValue JSONValue::object(Object o) {
    return holding<&JSONValue::m_object>(Kind::object,
                                         std::make_shared<const Object>(std::move(o)));
}
JSONValue JSONValue::array(Array a) {
    return holding<&JSONValue::m_array>(Kind::array, std::make_shared<const Array>(std::move(a)));
}

QString JSONValue::toString() const {
    return m_kind == Kind::string ? m_string : QString();
}
// A result of 0 is either a real zero or a value of another kind; `kind()` tells them apart.
double JSONValue::toNumber() const {
    return m_kind == Kind::number ? m_number : 0;
}
bool JSONValue::toBool() const {
    return m_kind == Kind::boolean && m_bool;
}
JSONValue::Object JSONValue::toObject() const {
    // Copies the top level of the map; containers nested in its values stay shared with this tree.
    return m_kind == Kind::object ? *m_object : Object();
}
JSONValue::Array JSONValue::toArray() const {
    return m_kind == Kind::array ? *m_array : Array();
}

bool JSONValue::operator==(const JSONValue& other) const {
    // Kinds must match before a payload is read: number 1 and boolean true differ, and the
    // container cases below can dereference both pointers.
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
        case Kind::string:
            return m_string == other.m_string;
        case Kind::number:
            return m_number == other.m_number;
        case Kind::boolean:
            return m_bool == other.m_bool;
        case Kind::object:
            // Compares contents, not pointers, and recurses into nested values, so two trees built
            // separately can be equal.
            return *m_object == *other.m_object;
        case Kind::array:
            return *m_array == *other.m_array;
        case Kind::null:
            break;
    }
    return true;
}

JSONValue JSONValue::fromQJsonValue(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return boolean(v.toBool());
        case QJsonValue::Double:
            // Whole numbers beyond 2^53 can round here: 9007199254740993 becomes 9007199254740992.
            return number(v.toDouble());
        case QJsonValue::String:
            return string(v.toString());
        case QJsonValue::Object: {
            const QJsonObject o = v.toObject();
            Object out;
            for (auto it = o.begin(); it != o.end(); ++it)
                out.emplace(it.key(), fromQJsonValue(it.value()));
            return object(std::move(out));
        }
        case QJsonValue::Array: {
            const QJsonArray a = v.toArray();
            Array out;
            out.reserve(a.size());
            for (const QJsonValue& e : a)
                out.push_back(fromQJsonValue(e));
            return array(std::move(out));
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return null();
}

QJsonValue JSONValue::toQJsonValue() const {
    switch (kind()) {
        case Kind::string:
            return m_string;
        case Kind::number:
            return m_number;
        case Kind::boolean:
            return m_bool;
        case Kind::object: {
            QJsonObject o;
            for (const auto& [k, v] : *m_object)
                o.insert(k, v.toQJsonValue());
            return o;
        }
        case Kind::array: {
            QJsonArray a;
            for (const auto& v : *m_array)
                a.append(v.toQJsonValue());
            return a;
        }
        case Kind::null:
            break;
    }
    return QJsonValue(QJsonValue::Null);
}

// The text cannot be turned back into a tree. An object with a = 1 and b = [true, null] gives "a=1
// b=yes, " because the null adds an empty part and its separator stays.
QString JSONValue::displayText() const {
    switch (kind()) {
        case Kind::string:
            return m_string;
        case Kind::number:
            return numberText(m_number);
        case Kind::boolean:
            return m_bool ? QStringLiteral("yes") : QStringLiteral("no");
        case Kind::object: {
            QStringList parts;
            // std::map keeps keys in code-unit order, which is code-point order for the
            // keys the control plane sends.
            for (const auto& [k, v] : *m_object)
                parts << k + QLatin1Char('=') + v.displayText();
            return parts.join(QLatin1Char(' '));
        }
        case Kind::array: {
            QStringList parts;
            for (const auto& v : *m_array)
                parts << v.displayText();
            return parts.join(QStringLiteral(", "));
        }
        case Kind::null:
            break;
    }
    return {};
}

// The tree as a field of a record: any JSON value, so it never fails.
JSONValue JsonCodec<JSONValue>::decode(const QJsonValue& v, const JsonPath&) {
    // JsonReader deals with a null member before it calls a codec, so the nulls met here normally
    // sit deeper in the tree, where they are kept as Kind::null.
    return JSONValue::fromQJsonValue(v);
}

QJsonValue JsonCodec<JSONValue>::encode(const JSONValue& v) {
    return v.toQJsonValue();
}

}  // namespace varnu
