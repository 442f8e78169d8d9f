#pragma once

// Reads JSON text in place, byte by byte, for the decoders of long lists that fill their
// records straight from the bytes (no document tree, no QJsonValue per field).
//
// The scanner is deliberately narrow: every read answers false for anything it does not
// accept, and the caller then gives the whole body to the tree decoder (wire/Wire.h), which
// has the final word on what the body means and how a failure is described. So it accepts
// only inputs whose meaning is beyond doubt: standard JSON, keys without escapes, strings of
// valid UTF-8 (escapes included, surrogate pairs paired), whole numbers that fit in 64 bits
// where a number is read, shallow nesting in skipped values.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace varnu {

class JsonScanner {
public:
    explicit JsonScanner(QByteArrayView bytes)
        : m_p(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    // Skips white space, then takes `c` if it comes next.
    bool consume(char c) {
        skipSpace();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    // Skips white space, then takes `null` if it comes next.
    bool consumeNull();
    // Nothing but white space is left.
    bool atEnd() {
        skipSpace();
        return m_p == m_end;
    }

    // A member name: plain printable ASCII without escapes, then the colon.
    bool readKey(QByteArrayView& key);
    bool readString(QString& out);
    // A short plain-ASCII string (dates, enumeration words) widened into `buffer`, without
    // allocating; false for a longer one or one with escapes or other bytes.
    template <qsizetype N>
    bool readShortText(char16_t (&buffer)[N], QStringView& out) {
        return readShortText(buffer, N, out);
    }
    // An integer written without fraction or exponent, at most 18 digits.
    bool readInt64(qint64& out);
    bool readBool(bool& out);
    // Any value, checked as strictly as it would be read.
    bool skipValue() { return skipValue(0); }

    // Where the reader stands: the value starts with `c` (after white space).
    bool nextIs(char c) {
        skipSpace();
        return m_p < m_end && *m_p == c;
    }

private:
    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool readShortText(char16_t* buffer, qsizetype capacity, QStringView& out);
    // The string starting at the opening quote, decoded the long way (escapes, UTF-8).
    bool readEscapedString(QString& out);
    bool skipString();
    bool skipNumber();
    bool skipValue(int depth);
    bool literal(const char* word, qsizetype size);

    const char* m_p;
    const char* m_end;
};

}  // namespace varnu
