#include "features/files/FilesTextLines.h"

#include <algorithm>

namespace varnu {

FilesTextLines::FilesTextLines() : m_starts{0}, m_ends{0} {}

FilesTextLines::FilesTextLines(QStringView text) {
    const qsizetype n = text.size();
    // Source text runs some 40 units a line; reserving that much spares most regrowth.
    m_starts.reserve(size_t(n / 40 + 2));
    m_ends.reserve(size_t(n / 40 + 2));
    m_starts.push_back(0);
    const char16_t* p = text.utf16();
    qsizetype cells = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        // Nearly every unit is an ordinary character, neither a break nor a low control: test
        // for that first, so the common case is settled by this one condition.
        if (c > u'\r' && c != 0x85 && c != 0x2028 && c != 0x2029) {
            if (!QChar::isLowSurrogate(c))
                ++cells;
            continue;
        }
        if (c == u'\t') {
            cells += kTabCells - cells % kTabCells;
            continue;
        }
        if (c != u'\n' && c != u'\r' && c <= u'\r') {
            ++cells;
            continue;
        }
        m_ends.push_back(i);
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        m_starts.push_back(i + 1);
        m_widestCells = std::max(m_widestCells, cells);
        cells = 0;
    }
    m_ends.push_back(n);
    m_widestCells = std::max(m_widestCells, cells);
    m_breakAtEnd = m_starts.size() > 1 && m_starts.back() == n;
}

qsizetype FilesTextLines::lineAt(qsizetype offset) const {
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    return std::max<qsizetype>(0, qsizetype(after - m_starts.begin()) - 1);
}

}  // namespace varnu
