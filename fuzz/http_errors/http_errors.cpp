// The error of a non-2xx answer: whatever the status, body and "Retry-After" header, the
// error keeps the status, takes its codes, detail and retry-after from a body that decodes
// and nothing from one that does not, falls back to the header read as a whole signed
// decimal number (held against a plain reading of that grammar), and its code reads back
// through the error-code table to itself.

#include <fuzzer/FuzzedDataProvider.h>

#include "common/FuzzCheck.h"
#include "wire/HttpTransport.h"
#include "wire/Wire.h"
#include "wire/WireErrorCode.h"

using namespace varnu;

namespace {

// An optional '+' or '-', then one or more ASCII digits and nothing else, within the
// signed 64-bit range.
std::optional<qint64> reference(const QByteArray& header) {
    qsizetype i = 0;
    bool negative = false;
    if (!header.isEmpty() && (header[0] == '+' || header[0] == '-')) {
        negative = header[0] == '-';
        i = 1;
    }
    if (i >= header.size())
        return std::nullopt;
    __int128 value = 0;
    for (; i < header.size(); ++i) {
        if (header[i] < '0' || header[i] > '9')
            return std::nullopt;
        value = value * 10 + (header[i] - '0');
        if (value > (__int128(1) << 64))
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<qint64>::min() || value > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const qint64 status = in.ConsumeIntegralInRange<qint64>(-1, 1000);
    std::string headerText = in.ConsumeRandomLengthString(40);
    if (in.ConsumeBool())  // mostly numbers, so the range edges are reached
        headerText =
            std::string(in.ConsumeBool() ? "-" : "") +
            std::to_string(in.ConsumeIntegral<uint64_t>()) +
            (in.ConsumeBool() ? std::string() : std::string(in.ConsumeIntegralInRange(0, 3), '0'));
    const QByteArray header = QByteArray::fromStdString(headerText);
    const QByteArray body = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());

    const std::optional<qint64> retry = parseRetryAfter(header);
    FUZZ_CHECK(retry == reference(header));
    if (retry)
        FUZZ_CHECK(parseRetryAfter(QByteArray::number(*retry)) == retry);

    std::optional<WireErrorBody> decoded;
    try {
        decoded = Wire::decodeStrict<WireErrorBody>(body);
    } catch (const DecodeError&) {
    }
    const APIError e = errorFromAnswer(status, body, header);
    FUZZ_CHECK(e.status == status);
    FUZZ_CHECK(e.body == decoded);
    if (decoded) {
        FUZZ_CHECK(e.code == decoded->error.value_or(QString()));
        FUZZ_CHECK(e.detail == (decoded->detail ? decoded->detail : decoded->message));
        FUZZ_CHECK(e.agentCode == decoded->code);
        FUZZ_CHECK(e.retryAfter == (decoded->retryAfter ? decoded->retryAfter : retry));
    } else {
        FUZZ_CHECK(e.code.isEmpty() && !e.detail && !e.agentCode);
        FUZZ_CHECK(e.retryAfter == retry);
    }
    // The code always maps to a case of the table, and back to the same text.
    const WireErrorCode code(e.code);
    FUZZ_CHECK(code.index() >= 0 && code.index() <= WireErrorCode::kKnownCount);
    FUZZ_CHECK(code.raw() == e.code);
    if (code.kind() != WireErrorCode::unrecognised)
        FUZZ_CHECK(QString::fromLatin1(WireErrorCode::codeString(code.kind())) == e.code);
    FUZZ_CHECK(!e.displayText().isEmpty() && e.what()[0] != '\0');
    return 0;
}
