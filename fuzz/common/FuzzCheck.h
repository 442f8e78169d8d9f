#pragma once

// Shared helpers of the fuzz targets: a check that stops the run with a message (libFuzzer
// then saves the input as a crash), and reading the input as bytes and text.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (false)

namespace varnu::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input as UTF-16 units, two bytes each (little-endian): reaches lone surrogates and
// every unit above 255, which UTF-8 text cannot.
inline QString units(const uint8_t* data, size_t size) {
    QString out(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        out[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return out;
}

}  // namespace varnu::fuzz
