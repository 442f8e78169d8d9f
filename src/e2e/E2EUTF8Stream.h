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

    const QByteArray& carry() const { return m_carry; }

private:
    QByteArray m_carry;
};

}  // namespace varnu
