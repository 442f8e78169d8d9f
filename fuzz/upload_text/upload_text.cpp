// The path an upload types at the terminal's prompt, quoted for the shell. The path comes from
// the agent's acknowledgement or from a listing of the host's folders: any text at all.
//
// Input: the first byte chooses how the rest is read as text (UTF-8, with invalid sequences
// replaced; Latin-1, for every C1 control; UTF-16 units, for lone surrogates and every unit
// above 255); the rest is the path.
//
// Checked: a path with a NUL is never typed (bash would end the word there); every byte typed
// is printable ASCII (a control would act as a key press, a byte at or above 0x80 as a Meta
// key); the text is one shell word (no blank outside quotes); and a shell reading that word
// back gets the path's UTF-8 bytes exactly.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/FuzzCheck.h"
#include "features/uploads/UploadText.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One word as a POSIX shell with ANSI-C quoting reads it: unquoted characters, a backslash
// escaping the next character, '…' taken literally, and $'…' with \\, \' and \xH or \xHH
// (at most two hex digits). Anything this reader does not know (an unterminated quote, an
// escape other than those, a blank or a character the shell treats specially outside quotes)
// is none: the quoting may only use forms whose reading is certain.
std::optional<QByteArray> readShellWord(const QByteArray& word) {
    QByteArray out;
    qsizetype i = 0;
    const qsizetype n = word.size();
    while (i < n) {
        const char c = word[i];
        if (c == '\'') {
            const qsizetype end = word.indexOf('\'', i + 1);
            if (end < 0)
                return std::nullopt;
            out += word.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == '$' && i + 1 < n && word[i + 1] == '\'') {
            i += 2;
            for (;;) {
                if (i >= n)
                    return std::nullopt;
                const char d = word[i];
                if (d == '\'') {
                    ++i;
                    break;
                }
                if (d != '\\') {
                    out += d;
                    ++i;
                    continue;
                }
                if (i + 1 >= n)
                    return std::nullopt;
                const char e = word[i + 1];
                if (e == '\\' || e == '\'') {
                    out += e;
                    i += 2;
                } else if (e == 'x') {
                    i += 2;
                    int value = 0;
                    int digits = 0;
                    while (digits < 2 && i < n && hexValue(word[i]) >= 0) {
                        value = value * 16 + hexValue(word[i]);
                        ++digits;
                        ++i;
                    }
                    // bash ends the word at a NUL: what follows is lost, so no reading is certain
                    if (digits == 0 || value == 0)
                        return std::nullopt;
                    out += char(value);
                } else {
                    return std::nullopt;
                }
            }
        } else if (c == '\\') {
            if (i + 1 >= n)
                return std::nullopt;
            out += word[i + 1];
            i += 2;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '_' || c == '-' || c == '/') {
            out += c;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

QString pathOf(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return {};
    const auto* text = reinterpret_cast<const char*>(data + 1);
    const auto length = qsizetype(size - 1);
    switch (data[0] % 3) {
        case 0:
            return QString::fromUtf8(text, length);
        case 1:
            return QString::fromLatin1(text, length);
        default:
            return varnu::fuzz::units(data + 1, size - 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = pathOf(data, size);
    // No file's path holds a NUL, and a shell would cut the word there: such a path is never
    // typed.
    if (path.contains(QChar(0))) {
        FUZZ_CHECK(!varnu::UploadText::canType(path));
        return 0;
    }
    FUZZ_CHECK(varnu::UploadText::canType(path));
    const QByteArray typed = varnu::UploadText::shellQuote(path).toUtf8();
    FUZZ_CHECK(!typed.isEmpty());
    for (const char byte : typed)
        FUZZ_CHECK(std::uint8_t(byte) >= 0x20 && std::uint8_t(byte) <= 0x7E);
    const std::optional<QByteArray> read = readShellWord(typed);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(*read == path.toUtf8());
    return 0;
}
