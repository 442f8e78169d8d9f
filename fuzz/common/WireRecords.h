#pragma once

// Decodes one control-plane answer as any of the wire records: the first input byte picks the
// record, the rest is the body. Any body decodes to a record or to a DecodeError and nothing
// else, decoding is repeatable, and a record that writes itself reads its own JSON back.
#include <cstddef>
#include <cstdint>

namespace varnu::fuzz {
void checkWireInput(const std::uint8_t* data, std::size_t size);
}  // namespace varnu::fuzz
