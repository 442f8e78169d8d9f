#pragma once

#include <QStringView>
#include <cstddef>
#include <functional>
#include <string_view>

namespace varnu {

// Hashes a string's code units with the standard library, for std::unordered_map keyed by
// QStringView: in per-row lookups over large lists it is several times quicker than QHash
// over QString or QStringView.
struct StringViewHash {
    std::size_t operator()(QStringView v) const noexcept {
        return std::hash<std::u16string_view>()(
            std::u16string_view(v.utf16(), std::size_t(v.size())));
    }
};

}  // namespace varnu
