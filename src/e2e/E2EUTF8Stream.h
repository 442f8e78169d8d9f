#pragma once

#include <QByteArray>
#include <QString>

namespace varnu {

// Turns opened output chunks into text without splitting a character across chunks.
class E2EUTF8Stream {
public:
    // The text of every complete character now available; an incomplete tail (at most
    // three bytes) is kept for the next chunk. Ill-formed bytes become U+FFFD.
    QString append(const QByteArray& chunk);
    // Whatever is held, decoded (an incomplete sequence becomes U+FFFD); empties the stream.
    QString flush();

    // The same as append() and flush(), answered as UTF-8: always what the text's toUtf8()
    // would be (each replacement is EF BF BD), sharing the one carry with them. A chunk whose
    // complete part is well-formed comes back as it is: the chunk itself (no copy) when
    // nothing is carried in or out, else one copy.
    QByteArray appendUtf8(const QByteArray& chunk);
    QByteArray flushUtf8();

    const QByteArray& carry() const { return m_carry; }

private:
    QByteArray m_carry;
};

}  // namespace varnu
