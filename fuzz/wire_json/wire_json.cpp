// Control-plane answers, byte by byte: any body decodes to a record or to a DecodeError,
// never anything else, and decoding is repeatable (see common/WireRecords.h).

#include "common/WireRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    varnu::fuzz::checkWireInput(data, size);
    return 0;
}
