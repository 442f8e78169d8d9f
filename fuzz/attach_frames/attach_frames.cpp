// Attach server frames: the frame decoders take any text, and the quick scan of the
// common inbound frame never disagrees with the full JSON parser: whatever it reads, the
// full parser reads too, to the same values.

#include "attach/ServerFrame.h"
#include "common/FuzzCheck.h"
#include "e2e/E2EFrameScan.h"
#include "e2e/E2EFrames.h"

using namespace varnu;

namespace {

void checkText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();

    if (const std::optional<RawServerFrame> raw = RawServerFrame::decode(utf8)) {
        FUZZ_CHECK(RawServerFrame::decode(utf8) == raw);
        const ServerFrame frame(*raw);
        if (const auto* error = std::get_if<ServerFrame::Error>(&frame.value))
            FUZZ_CHECK(!error->code.isEmpty());
    }

    const std::optional<E2EInboundFrame> full = E2EInboundFrame::decode(utf8);
    const std::optional<E2EInboundFrame> quick = e2eScanSimpleFrame(text);
    if (quick) {
        FUZZ_CHECK(full.has_value());
        FUZZ_CHECK(*quick == *full);
    }
    // The reading that points into the text reads the same values.
    FUZZ_CHECK(e2eScanSimpleFrameBorrowingPayload(text) == quick);
    (void)E2EUploadAckPayload::decode(utf8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    // A text frame is UTF-16 once received; units above 255 saturate in the vector scan.
    checkText(fuzz::units(data, size));
    return 0;
}
