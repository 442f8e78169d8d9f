// The opened-output text stream: however the bytes are cut into chunks, the text is the
// text of the whole decoded at once, no chunk ever leaves more than three bytes behind,
// and well-formed UTF-8 decodes to exactly its characters. The UTF-8 answers are the text
// answers' UTF-8, chunk by chunk, alone or mixed with text calls on one stream.

#include <QStringDecoder>

#include "common/FuzzCheck.h"
#include "e2e/E2EUTF8Stream.h"

using namespace varnu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte says how many cut lengths follow; the rest is the stream.
    if (size == 0)
        return 0;
    const size_t cuts = std::min<size_t>(data[0] % 16, size - 1);
    const uint8_t* lengths = data + 1;
    const QByteArray stream = fuzz::bytes(data + 1 + cuts, size - 1 - cuts);

    E2EUTF8Stream whole;
    const QString once = whole.append(stream) + whole.flush();
    E2EUTF8Stream wholeBytes;
    const QByteArray onceBytes = wholeBytes.appendUtf8(stream) + wholeBytes.flushUtf8();
    FUZZ_CHECK(onceBytes == once.toUtf8());

    E2EUTF8Stream chunked, chunkedBytes, mixed;
    QString pieces;
    qsizetype at = 0;
    for (size_t i = 0; at < stream.size(); ++i) {
        const qsizetype n = i < cuts ? lengths[i] % 8 : stream.size() - at;
        const QByteArray chunk = stream.mid(at, n);
        const QString text = chunked.append(chunk);
        pieces += text;
        FUZZ_CHECK(chunked.carry().size() <= 3);
        FUZZ_CHECK(chunkedBytes.appendUtf8(chunk) == text.toUtf8());
        FUZZ_CHECK(chunkedBytes.carry().size() <= 3);
        FUZZ_CHECK(chunkedBytes.carry() == chunked.carry());
        const QByteArray either = i % 2 ? mixed.appendUtf8(chunk) : mixed.append(chunk).toUtf8();
        FUZZ_CHECK(either == text.toUtf8());
        at += n;
    }
    const QString rest = chunked.flush();
    pieces += rest;
    FUZZ_CHECK(chunked.carry().isEmpty());
    FUZZ_CHECK(pieces == once);
    FUZZ_CHECK(chunkedBytes.flushUtf8() == rest.toUtf8());
    FUZZ_CHECK(chunkedBytes.carry().isEmpty());
    FUZZ_CHECK(mixed.flushUtf8() == rest.toUtf8());

    // Valid text reads as Qt reads it, U+FEFF included even at the very start: a chunk of
    // terminal output is no file, and its first character is no byte-order mark.
    if (QUtf8StringView(stream).isValidUtf8()) {
        QStringDecoder keepingBom(QStringConverter::Utf8,
                                  QStringConverter::Flag::ConvertInitialBom);
        const QString expected = keepingBom.decode(stream);
        FUZZ_CHECK(once == expected);
        FUZZ_CHECK(onceBytes == stream);
    }
    return 0;
}
