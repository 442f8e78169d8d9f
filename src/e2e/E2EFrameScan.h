#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

#include "e2e/E2EFrames.h"

namespace varnu {

// The quick reading of the common inbound frame, straight from its UTF-8 as received: one
// object holding only the keys the session reads (and "enc" one level down, with only the
// envelope's keys), each at most once, whose strings are printable ASCII without escapes
// and whose numbers are plain integers of at most 15 digits, or null. Anything else gives
// nothing and the caller reads the frame with the full JSON parser: this never refuses a
// frame, it only reads the frames the full parser reads, to the same values.
std::optional<E2EInboundFrame> e2eScanSimpleFrame(QByteArrayView utf8);

// The same, decoding the envelope's "ct" while walking it (output frames carry 22 KB of
// Base64): when the strict decoder takes it, `ct` holds its bytes, `ctDecoded` is true and
// the envelope's `ct` is left empty. A payload the strict decoder refuses stays in the
// envelope as text (`ctDecoded` false), so the opener refuses it as any malformed payload.
std::optional<E2EInboundFrame> e2eScanSimpleFrameDecodingPayload(QByteArrayView utf8,
                                                                 QByteArray& ct, bool& ctDecoded);

}  // namespace varnu
