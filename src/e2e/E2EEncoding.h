#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace varnu {

// Every byte as two lowercase hex digits, high digit first, no separators.
QString e2eHexLowercase(QByteArrayView bytes);
// Parses hex text (either case); nothing for an odd length or a non-hex character.
std::optional<QByteArray> e2eHex(QStringView text);

// The vector instructions the text codecs may use. Answers never depend on the level: the
// tests and fuzz targets check each against the scalar code. A level the processor lacks
// falls back to the best one below it.
enum class E2ESimd { scalar, sse, avx2, avx512 };
E2ESimd e2eSimdBest();

// Standard Base64 (RFC 4648 section 4) with "=" padding and no line breaks.
QString e2eBase64(QByteArrayView bytes);
QString e2eBase64(QByteArrayView bytes, E2ESimd simd);
// The length of the Base64 text of `size` bytes.
constexpr qsizetype e2eBase64Length(qsizetype size) {
    return ((size + 2) / 3) * 4;
}
// Writes the Base64 text of `bytes` to `out`, which has room for e2eBase64Length units:
// frames are built with their payload encoded in place.
void e2eBase64Into(QByteArrayView bytes, char16_t* out);
void e2eBase64Into(QByteArrayView bytes, char16_t* out, E2ESimd simd);
// The same as bytes, for frames built as UTF-8.
void e2eBase64Into(QByteArrayView bytes, char* out);
void e2eBase64Into(QByteArrayView bytes, char* out, E2ESimd simd);
// Strict standard Base64: characters outside the alphabet, whitespace, a length that is
// not a multiple of four or misplaced padding give nothing.
std::optional<QByteArray> e2eBase64Decode(QStringView text);
std::optional<QByteArray> e2eBase64Decode(QStringView text, E2ESimd simd);
// The same into `out`, whose storage is reused when large enough; false (and `out` empty)
// for text the strict decoder refuses.
bool e2eBase64DecodeInto(QStringView text, QByteArray& out);
bool e2eBase64DecodeInto(QStringView text, QByteArray& out, E2ESimd simd);
// The same from the bytes of UTF-8 text: any byte above 127 is outside the alphabet.
bool e2eBase64DecodeInto(QByteArrayView text, QByteArray& out);
bool e2eBase64DecodeInto(QByteArrayView text, QByteArray& out, E2ESimd simd);
// Decodes the longest run of whole 32-character blocks of the alphabet at `in` (no padding,
// nothing else in them) into `out`, which has room for n / 4 * 3 bytes; answers the
// characters read, a multiple of 32 (0 without vector instructions). A reader that does not
// know yet where its text ends decodes most of it this way, then the rest with the strict
// decoder.
qsizetype e2eBase64DecodeBlocks(const char* in, qsizetype n, unsigned char* out);
// UTF-8 of `text`, as QString::toUtf8: runs of ASCII (most typed input) are narrowed 32
// units at a time, the rest by Qt.
QByteArray e2eUtf8(QStringView text);
// Base64url without padding: the standard form with "+" -> "-", "/" -> "_", "=" removed.
QString e2eBase64URL(QByteArrayView bytes);
// Base64url with or without padding: "-" -> "+", "_" -> "/", "=" appended to a multiple
// of four, then the strict standard decoder.
std::optional<QByteArray> e2eBase64URLDecode(QStringView text);

// The lowercase hex SHA-256 of a public key: what users compare and hosts are pinned by.
QString e2eFingerprint(QByteArrayView publicKey);

class E2EFingerprint {
public:
    // Eight groups of eight characters, four per line, groups separated by two spaces and
    // the lines by one line feed. Text that is not exactly 64 characters comes back as is.
    static QString grouped(const QString& fingerprint);
};

class E2ELog {
public:
    // One line "[varnu/e2e] <message>" on standard error, in a single write. Messages name
    // fingerprints, counts and reasons, never key material or plaintext.
    static void note(const QString& message);
};

}  // namespace varnu
