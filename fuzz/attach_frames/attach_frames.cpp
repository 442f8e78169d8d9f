// Attach server frames: the frame decoders take any text, and the quick scans of the
// common inbound frames (sealed and plain output, and the head every frame is routed by)
// never disagree with the full JSON parser: whatever they read, the full parser reads too, to
// the same values.

#include "attach/OutputFrameScan.h"
#include "attach/ServerFrame.h"
#include "common/FuzzCheck.h"
#include "e2e/E2EEncoding.h"
#include "e2e/E2EFrameScan.h"
#include "e2e/E2EFrames.h"

using namespace varnu;

namespace {

// Plain output read straight from the bytes: the full parser reads the same content, and
// reading it in place gives the same bytes (or leaves the message as it was).
void checkPlainOutput(const QByteArray& json) {
    const std::optional<QByteArray> quick = OutputFrameScan::content(json);
    QByteArray inPlace = json;
    FUZZ_CHECK(OutputFrameScan::takeContent(inPlace) == quick.has_value());
    FUZZ_CHECK(inPlace == quick.value_or(json));
    // The one reading of the head agrees: plain output exactly when the quick scan reads it,
    // any other frame untouched and, where the full parser reads it, of the same type (a
    // frame naming its type twice, once with escapes perhaps, may be read either way).
    QByteArray headed = json;
    const OutputFrameScan::Head head = OutputFrameScan::readHead(headed);
    FUZZ_CHECK((head.kind == OutputFrameScan::Head::Kind::plainOutput) == quick.has_value());
    if (head.kind == OutputFrameScan::Head::Kind::typed) {
        FUZZ_CHECK(headed == json);
        if (const std::optional<RawServerFrame> raw = RawServerFrame::decode(json)) {
            FUZZ_CHECK(raw->type.toUtf8() == head.type || json.count("\"type\"") > 1 ||
                       json.contains("\\u"));
        }
    }
    if (!quick)
        return;
    const std::optional<RawServerFrame> raw = RawServerFrame::decode(json);
    FUZZ_CHECK(raw.has_value());
    const ServerFrame frame(*raw);
    const auto* output = std::get_if<ServerFrame::Output>(&frame.value);
    FUZZ_CHECK(output != nullptr);
    FUZZ_CHECK(output->text.toUtf8() == *quick);
}

void checkText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    checkPlainOutput(utf8);

    if (const std::optional<RawServerFrame> raw = RawServerFrame::decode(utf8)) {
        FUZZ_CHECK(RawServerFrame::decode(utf8) == raw);
        const ServerFrame frame(*raw);
        if (const auto* error = std::get_if<ServerFrame::Error>(&frame.value))
            FUZZ_CHECK(!error->code.isEmpty());
    }

    const std::optional<E2EInboundFrame> full = E2EInboundFrame::decode(utf8);
    const std::optional<E2EInboundFrame> quick = e2eScanSimpleFrame(utf8);
    if (quick) {
        FUZZ_CHECK(full.has_value());
        FUZZ_CHECK(*quick == *full);
    }
    // Decoding the payload on the way changes neither the reading nor the bytes: it is
    // decoded whole unless the strict decoder refuses it.
    QByteArray ctBytes;
    bool ctDecoded = false;
    std::optional<E2EInboundFrame> decoding =
        e2eScanSimpleFrameDecodingPayload(utf8, ctBytes, ctDecoded);
    FUZZ_CHECK(decoding.has_value() == quick.has_value());
    if (decoding && ctDecoded) {
        FUZZ_CHECK(decoding->enc && quick->enc && decoding->enc->ct.isEmpty());
        FUZZ_CHECK(e2eBase64Decode(quick->enc->ct) == ctBytes);
        decoding->enc->ct = quick->enc->ct;
    } else if (decoding) {
        FUZZ_CHECK(ctBytes.isEmpty());
        FUZZ_CHECK(!quick->enc || quick->enc->ct.isEmpty() || !e2eBase64Decode(quick->enc->ct));
    }
    FUZZ_CHECK(decoding == quick);
    (void)E2EUploadAckPayload::decode(utf8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes as they came, valid UTF-8 or not.
    checkPlainOutput(fuzz::bytes(data, size));
    checkText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    // A text frame is UTF-16 once received; units above 255 saturate in the vector scan.
    checkText(fuzz::units(data, size));
    return 0;
}
