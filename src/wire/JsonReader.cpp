/*
 * Turns Qt JSON values into typed C++ values and reports what does not fit as a DecodeError with
 * its path. To read a record, JsonLayouts::match picks or learns a layout of member names,
 * JsonReader::find uses it to answer lookups by position, and a codec checks the JSON type before
 * converting. Layouts are reused and overwritten while readers still point at them, so a
 * generation number tells a reader when to fall back to Qt's own lookup. Paths are linked nodes
 * that become text only on failure.
 */
#include "wire/JsonReader.h"

#include <QCborMap>
#include <algorithm>
#include <cmath>

#include "wire/Iso8601.h"

namespace varnu {

namespace {

// The articles belong to the names because they are placed straight into "expected %1, found %2".
const char* kindName(QJsonValue::Type type) {
    switch (type) {
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Bool:
            return "a boolean";
        case QJsonValue::Double:
            return "a number";
        case QJsonValue::String:
            return "a string";
        case QJsonValue::Array:
            return "an array";
        case QJsonValue::Object:
            return "an object";
        case QJsonValue::Undefined:
            break;
    }
    return "nothing";
}

// Numbers that are whole and fit: Qt keeps integers it parsed as 64-bit integers, others as
// doubles; both count when the value is integral and in range.
std::optional<qint64> wholeNumber(const QJsonValue& v) {
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d)
        return std::nullopt;
    // toInteger answers its default for a value that does not fit exactly, so two
    // different defaults tell a real answer apart.
    const qint64 a = v.toInteger(0), b = v.toInteger(1);
    // 1e20 is whole but does not fit, so the calls answer 0 and 1 and the value is refused; a real
    // 0 answers 0 both times. An integer Qt stored as 64 bits comes back exactly, even where the
    // double above was rounded.
    if (a != b)
        return std::nullopt;
    return a;
}

}  // namespace

std::optional<qint64> checkedInt64(double d) {
    // 2^63 is exact as a double; every double below it and at least -2^63 truncates into
    // range.
    constexpr double kLimit = 9223372036854775808.0;
    // The bounds are uneven on purpose: 2^63 itself does not fit, while -2^63 does.
    if (!std::isfinite(d) || d >= kLimit || d < -kLimit)
        return std::nullopt;
    // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    return qint64(d);
}

namespace detail {

bool JsonLayout::matches(const QCborMap& members) const {
    const qsizetype size = members.size();
    if (size != m_size)
        return false;
    // Order counts as much as the names, because the layout answers with positions: the same
    // members in another order must not match.
    auto it = members.constBegin();
    for (qsizetype i = 0; i < size; ++i, ++it) {
        // Equal exactly when both are the same text, however each is stored.
        if (it.key().compare(m_keys[std::size_t(i)]) != 0)
            return false;
    }
    return true;
}

void JsonLayout::learn(const QCborMap& members) {
    // A reader may still hold this layout, for instance while a nested object of the same record
    // type is being decoded. The new number makes that reader stop using positions that no longer
    // describe its object.
    ++m_generation;
    m_size = -1;  // matches nothing until complete
    m_keys.clear();
    m_names.clear();
    // Hints are indexes into the names just cleared, so they cannot outlive them.
    m_hints.clear();
    qsizetype i = 0;
    for (auto it = members.constBegin(); it != members.constEnd(); ++it, ++i) {
        // A copy of the text: the layout must not keep the answer's data alive.
        const QString name = it.key().toString();
        m_keys.emplace_back(name);
        const bool spellable =
            std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() <= 0xff; });
        // A name outside Latin-1 can never equal a key, but it still gets its entry, which keeps
        // the index in `m_names` equal to the position for all real members.
        m_names.push_back({spellable ? name.toLatin1() : QByteArray(), spellable, i});
    }
    // Set last: if an allocation above throws, the size stays -1 and a half-filled layout is not
    // matched.
    m_size = members.size();
}

// The slow path of `position`, taken when the hint for this call is missing or names another key.
// It scans the names and then stores the result as the hint, so the next record that reads its
// keys in the same order skips the scan.
qsizetype JsonLayout::search(qsizetype call, QLatin1StringView key) {
    // Bounds for records that read very many keys or keys made at run time.
    constexpr qsizetype kMaxHints = 128, kMaxNames = 256;
    qsizetype found = -1;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i].is(key)) {
            found = qsizetype(i);
            break;
        }
    }
    if (found < 0) {
        // Every member is among the names, so this key is absent from the object.
        if (qsizetype(m_names.size()) >= kMaxNames)
            return -1;
        // An absent key is remembered with position -1, so an optional member that is often
        // missing is also answered from its hint. The text is copied because the key may not
        // outlive the call.
        m_names.push_back({QByteArray(key.data(), key.size()), true, -1});
        found = qsizetype(m_names.size()) - 1;
    }
    // Later calls simply go without a hint; their answer is the same, found by scanning.
    if (call < kMaxHints) {
        // Calls skipped in between are filled with -1, which `position` takes as no hint.
        if (call >= qsizetype(m_hints.size()))
            m_hints.resize(std::size_t(call) + 1, -1);
        m_hints[std::size_t(call)] = found;
    }
    return m_names[std::size_t(found)].position;
}

JsonLayout& JsonLayouts::match(const QJsonObject& object) {
    // The layout records positions in this map's order, and `find` applies them to the
    // QJsonObject's iterator, so both must list the members in the same order.
    const QCborMap members = QCborMap::fromJsonObject(object);
    for (JsonLayout& layout : m_layouts) {
        if (layout.matches(members))
            return layout;
    }
    // Slots are replaced in turn, however recently they were used: the fifth layout learned
    // overwrites slot 0.
    JsonLayout& layout = m_layouts[m_next];
    m_next = (m_next + 1) % kCount;
    layout.learn(members);
    return layout;
}

}  // namespace detail

JsonReader::Member JsonReader::find(QLatin1StringView key) const {
    // Counts every lookup, `has` included, since the number selects the hint. It advances even
    // when the layout is no longer used.
    const qsizetype call = m_calls++;
    if (m_layout && m_layout->generation() == m_generation) {
        const qsizetype at = m_layout->position(call, key);
        if (at < 0)
            return Member(QJsonValue(QJsonValue::Undefined));
        // Refers to the member inside the object without copying it, so the object must stay alive
        // and unchanged while the Member is used.
        return Member(*(m_object.constBegin() + at));
    }
    // Qt returns an undefined value for an absent key, the same answer the layout branch gives.
    return Member(m_object.value(key));
}

QString JsonPath::toString() const {
    // Nodes point only to their parent, so they are gathered from the leaf up and printed in
    // reverse. Root, "tags", index 2, "name" gives "tags[2].name"; the root node has neither key
    // nor index and adds nothing.
    std::vector<const JsonPath*> chain;
    for (const JsonPath* p = this; p; p = p->parent)
        chain.push_back(p);
    QString out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const JsonPath* p = *it;
        if (p->index >= 0) {
            // An index attaches to the name before it without a dot.
            out += QLatin1Char('[') + QString::number(p->index) + QLatin1Char(']');
        } else if (p->dynamicKey || !p->key.isEmpty()) {
            if (!out.isEmpty())
                out += QLatin1Char('.');
            out += p->dynamicKey ? *p->dynamicKey : QString(p->key);
        }
    }
    return out;
}

// `m_what` is built from the other two members, so it must stay declared after them. Storing the
// bytes lets `what()` return a pointer without allocating.
DecodeError::DecodeError(QString path, QString reason)
    : m_path(std::move(path)), m_reason(std::move(reason)), m_what(description().toUtf8()) {}

QString DecodeError::description() const {
    if (m_path.isEmpty())
        return m_reason;
    return m_path + QStringLiteral(": ") + m_reason;
}

void DecodeError::wrongType(const JsonPath& at, const char* expected, const QJsonValue& found) {
    wrongType(at, expected, found.type());
}

// Takes only the type, so a member read in place can be reported without making a QJsonValue of
// it.
void DecodeError::wrongType(const JsonPath& at, const char* expected, QJsonValue::Type found) {
    throw DecodeError(at.toString(),
                      QStringLiteral("expected %1, found %2")
                          .arg(QLatin1StringView(expected), QLatin1StringView(kindName(found))));
}

void DecodeError::fail(const JsonPath& at, const QString& reason) {
    // The path becomes text before the throw, because unwinding destroys the nodes it is made of.
    throw DecodeError(at.toString(), reason);
}

namespace {

// The same rules for a value and for a member in place.
template <typename Value>
QString decodeString(const Value& v, const JsonPath& at) {
    // `wrongType` does not return, so the conversion below runs only on a string. The other
    // decoders rely on the same pattern.
    if (!v.isString())
        DecodeError::wrongType(at, "a string", v.type());
    return v.toString();
}

template <typename Value>
bool decodeBool(const Value& v, const JsonPath& at) {
    // There is no coercion: the number 1 and the string "true" both fail.
    if (!v.isBool())
        DecodeError::wrongType(at, "a boolean", v.type());
    return v.toBool();
}

template <typename Value>
QDateTime decodeDate(const Value& v, const JsonPath& at) {
    if (!v.isString())
        DecodeError::wrongType(at, "an ISO-8601 date string", v.type());
    std::optional<QDateTime> date = Iso8601::parse(v.toString());
    if (!date)
        DecodeError::fail(at, QStringLiteral("not ISO-8601: expected a date-time with a time-zone "
                                             "designator"));
    return *date;
}

}  // namespace

QString JsonCodec<QString>::decode(const QJsonValue& v, const JsonPath& at) {
    return decodeString(v, at);
}

QString JsonCodec<QString>::decode(QJsonValueConstRef v, const JsonPath& at) {
    return decodeString(v, at);
}

bool JsonCodec<bool>::decode(const QJsonValue& v, const JsonPath& at) {
    return decodeBool(v, at);
}

bool JsonCodec<bool>::decode(QJsonValueConstRef v, const JsonPath& at) {
    return decodeBool(v, at);
}

qint64 JsonCodec<qint64>::decode(const QJsonValue& v, const JsonPath& at) {
    // `isDouble` holds for every JSON number, including those stored as integers. So 1.0 decodes
    // to 1, while 1.5 passes this check and fails at the next one.
    if (!v.isDouble())
        DecodeError::wrongType(at, "an integer", v);
    const std::optional<qint64> n = wholeNumber(v);
    if (!n)
        DecodeError::fail(at, QStringLiteral("expected an integer, found a number that is not a "
                                             "whole 64-bit value"));
    return *n;
}

int JsonCodec<int>::decode(const QJsonValue& v, const JsonPath& at) {
    const qint64 n = JsonCodec<qint64>::decode(v, at);
    // 3000000000 is a valid qint64 but exceeds 2147483647, so it fails here rather than being cut
    // by the cast.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        DecodeError::fail(at, QStringLiteral("expected a 32-bit integer, found a larger number"));
    return int(n);
}

double JsonCodec<double>::decode(const QJsonValue& v, const JsonPath& at) {
    if (!v.isDouble())
        DecodeError::wrongType(at, "a number", v);
    return v.toDouble();
}

QDateTime JsonCodec<QDateTime>::decode(const QJsonValue& v, const JsonPath& at) {
    return decodeDate(v, at);
}

QDateTime JsonCodec<QDateTime>::decode(QJsonValueConstRef v, const JsonPath& at) {
    return decodeDate(v, at);
}

// The original offset is not kept: "2025-03-01T12:34:56+02:00" decodes to a UTC instant and is
// written back as "2025-03-01T10:34:56.000Z".
QJsonValue JsonCodec<QDateTime>::encode(const QDateTime& d) {
    return Iso8601::format(d);
}

}  // namespace varnu
