// Control-plane answers, value by value: the same checks as wire_json, with a mutator
// that keeps the body valid JSON and changes one value at a time (another type, a number
// at the edge of a range, a date at the edge of the calendar, a member added, renamed or
// dropped), so the decoders' type and range rules are reached far more often than by
// flipping bytes.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cstring>
#include <random>

#include "common/WireRecords.h"

// The fuzzing engine's own byte mutator, defined by libFuzzer. It changes the buffer in place, may
// grow it up to maxSize and returns the new size. It serves here both for whole inputs and for the
// text of a single string.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using Rng = std::minstd_rand;

// Member names seen in any body so far: renaming and adding use them, so members a record
// reads turn up in the other records' bodies too.
QList<QString>& knownKeys() {
    // Starts with two names so that the list is never empty: mutateAt takes a remainder by its
    // size, which would otherwise divide by zero.
    static QList<QString> keys{QStringLiteral("id"), QStringLiteral("type")};
    return keys;
}

void learnKeys(const QJsonValue& v) {
    static QSet<QString> seen;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // The cap bounds memory over a long run, since both containers live as long as the
            // process. Past it new names are ignored, but the walk still goes on into nested
            // values.
            if (seen.size() < 4096 && !seen.contains(it.key())) {
                seen.insert(it.key());
                knownKeys().append(it.key());
            }
            learnKeys(it.value());
        }
    } else if (v.isArray()) {
        for (const QJsonValue& e : v.toArray())
            learnKeys(e);
    }
}

QJsonValue edgeValue(Rng& rng) {
    // Several numbers sit where a double stops being exact or an integer type ends:
    // 9007199254740993 is stored as 9007199254740992, and 2147483648 is one above the largest
    // 32-bit signed integer. 2025-02-29 is a day that does not exist, as 2025 is no leap year.
    static const QJsonValue values[] = {
        QJsonValue(QJsonValue::Null),
        true,
        false,
        0,
        -1,
        1.5,
        -0.0,
        1e308,
        -1e308,
        4.9e-324,
        9007199254740993.0,
        9223372036854775807.0,
        -9223372036854775808.0,
        18446744073709551616.0,
        2147483648.0,
        -2147483649.0,
        QString(),
        QStringLiteral(" "),
        QStringLiteral("x"),
        QStringLiteral("2025-03-01T12:34:56.789Z"),
        QStringLiteral("0000-01-01T00:00:00Z"),
        QStringLiteral("9999-12-31T23:59:59-23:59"),
        QStringLiteral("2025-02-29T00:00:00Z"),
        QStringLiteral("\u202e\u0000<b>x</b>"),
        QString(4096, u'a'),
        QJsonObject(),
        QJsonArray(),
    };
    return values[rng() % std::size(values)];
}

// Changes the `target`-th value of a pre-order walk; answers whether it was reached.
bool mutateAt(QJsonValue& v, int& target, Rng& rng) {
    // The counter is shared by the whole recursion and drops by one per value visited, parents
    // before children. In {"a":1,"b":[2]}, target 0 is the object, 1 the number 1, 2 the array and
    // 3 the number 2.
    if (target-- == 0) {
        switch (rng() % 4) {
            case 0:
            case 1:
                v = edgeValue(rng);
                break;
            case 2:
                if (v.isString() && !v.toString().isEmpty()) {
                    QByteArray s = v.toString().toUtf8();
                    const size_t used = size_t(s.size());
                    // Leaves room to grow: 5 bytes of text get a buffer of 18. The first resize
                    // makes that room real, the second cuts the buffer to the length the mutator
                    // returned.
                    const size_t max = used * 2 + 8;
                    s.resize(qsizetype(max));
                    s.resize(qsizetype(
                        LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(s.data()), used, max)));
                    // The mutated bytes may not be valid UTF-8; decoding puts replacement
                    // characters in their place, so the value stays a proper string.
                    v = QString::fromUtf8(s);
                } else if (v.isDouble()) {
                    // Flips the sign, then adds -1, 0 or 1: 5 becomes -6, -5 or -4.
                    v = v.toDouble() * -1 + double(int(rng() % 3) - 1);
                } else {
                    v = edgeValue(rng);
                }
                break;
            case 3:
                if (v.isObject()) {
                    QJsonObject o = v.toObject();
                    const QList<QString>& keys = knownKeys();
                    const QString key = keys[qsizetype(rng() % keys.size())];
                    // An empty object has nothing to rename or drop, so it goes straight to the
                    // branch that adds a member.
                    if (!o.isEmpty() && rng() % 2) {
                        const QString victim = o.keys()[qsizetype(rng() % o.size())];
                        const QJsonValue moved = o.take(victim);
                        // The member is already taken out: half the time it returns under the new
                        // name, replacing a member that has that name, and otherwise it stays
                        // dropped.
                        if (rng() % 2)
                            o.insert(key, moved);
                    } else {
                        o.insert(key, edgeValue(rng));
                    }
                    v = o;
                } else if (v.isArray()) {
                    QJsonArray a = v.toArray();
                    // Repeats a random element or removes one; an empty array gains an empty
                    // object instead.
                    if (!a.isEmpty() && rng() % 2)
                        a.append(a[qsizetype(rng() % a.size())]);
                    else if (!a.isEmpty())
                        a.removeAt(qsizetype(rng() % a.size()));
                    else
                        a.append(QJsonObject());
                    v = a;
                } else {
                    v = edgeValue(rng);
                }
                break;
        }
        return true;
    }
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            QJsonValue child = it.value();
            // Qt's JSON containers hand out copies, so a changed child must be stored back at each
            // level on the way up, or the change would be lost.
            if (mutateAt(child, target, rng)) {
                *it = child;
                v = o;
                return true;
            }
        }
    } else if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            QJsonValue child = a[i];
            if (mutateAt(child, target, rng)) {
                a[i] = child;
                v = a;
                return true;
            }
        }
    }
    return false;
}

// Counts the value itself and everything beneath it, the same set mutateAt walks, so a target
// below this count is always reached.
int countValues(const QJsonValue& v) {
    int n = 1;
    if (v.isObject())
        for (const QJsonValue& child : v.toObject())
            n += countValues(child);
    else if (v.isArray())
        for (const QJsonValue& child : v.toArray())
            n += countValues(child);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    varnu::fuzz::checkWireInput(data, size);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    Rng rng(seed);
    // An input under two bytes has no body after its first byte. One in eight of the others also
    // gets plain byte mutation, so malformed JSON still turns up.
    if (size < 2 || rng() % 8 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    if (doc.isNull())
        return LLVMFuzzerMutate(data, size, maxSize);
    QJsonValue root = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    learnKeys(root);
    const int rounds = 1 + int(rng() % 3);
    for (int i = 0; i < rounds; ++i) {
        // Counted afresh each round, because the round before may have added or removed values.
        int target = int(rng() % unsigned(countValues(root)));
        mutateAt(root, target, rng);
    }
    if (rng() % 16 == 0)
        data[0] = uint8_t(rng());
    // A root that is no longer an object or an array is written inside an array.
    const QJsonDocument out = root.isObject()  ? QJsonDocument(root.toObject())
                              : root.isArray() ? QJsonDocument(root.toArray())
                                               : QJsonDocument(QJsonArray{root});
    const QByteArray text = out.toJson(QJsonDocument::Compact);
    // The extra one is the leading byte, which stays outside the JSON. The body in data is still
    // the old one here, so the fallback mutates a whole input rather than a truncated text.
    if (size_t(text.size()) + 1 > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data + 1, text.constData(), size_t(text.size()));
    return size_t(text.size()) + 1;
}
