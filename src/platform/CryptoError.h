#pragma once

#include <stdexcept>

namespace varnu {

// A failure of the crypto library: a refused key, a wrong size, an internal error, or the
// library itself missing.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace varnu
