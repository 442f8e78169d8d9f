#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <optional>

#include "e2e/E2EFrames.h"

namespace varnu {

// The quick reading of the common inbound frame, straight from the received text: one
// object holding only the keys the session reads (and "enc" one level down, with only the
// envelope's keys), each at most once, whose strings are printable ASCII without escapes
// and whose numbers are plain integers of at most 15 digits, or null. Anything else gives
// nothing and the caller reads the text with the full JSON parser: this never refuses a
// frame, it only reads the texts the full parser reads, to the same values.
std::optional<E2EInboundFrame> e2eScanSimpleFrame(QStringView text);

// The same, but the envelope's "nonce" and "ct" are not copied: they point into `text`, so
// the frame must not outlive it, and nothing may keep a copy of those two strings. For the
// reader that opens the envelope on the spot (output frames carry 22 KB of Base64).
std::optional<E2EInboundFrame> e2eScanSimpleFrameBorrowingPayload(const QString& text);
// The same, decoding most of "ct" while walking it: `ctBytes` then holds the bytes of its
// first `ctUnits` characters (a multiple of four; 0 when nothing was decoded), and the
// strict decoder reads only the rest.
std::optional<E2EInboundFrame> e2eScanSimpleFrameBorrowingPayload(const QString& text,
                                                                  QByteArray& ctBytes,
                                                                  qsizetype& ctUnits);

// `ctUnits` when the whole of "ct" was decoded into `ctBytes`.
constexpr qsizetype kWholePayloadDecoded = -1;

// The same over the UTF-8 bytes of a frame as received. Nothing can point into bytes, so
// "ct" is decoded whole on the way: `ctUnits` is then kWholePayloadDecoded and the
// envelope's `ct` is empty. A "ct" the strict decoder refuses is copied into the envelope
// instead (`ctUnits` 0), so the opener refuses it as it refuses any malformed payload.
std::optional<E2EInboundFrame> e2eScanSimpleFrameUtf8(QByteArrayView utf8, QByteArray& ctBytes,
                                                      qsizetype& ctUnits);

}  // namespace varnu
