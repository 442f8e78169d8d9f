#pragma once

#include <exception>

namespace varnu {

// What a failure held in `error` says: `describe` reads the standard exception inside it;
// `otherwise` stands for an empty `error` and for a throw of anything else.
template <typename R, typename Describe>
R describeThrown(const std::exception_ptr& error, const Describe& describe, R otherwise) {
    if (!error)
        return otherwise;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        return otherwise;
    }
}

}  // namespace varnu
