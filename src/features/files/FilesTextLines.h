#pragma once

#include <QStringView>
#include <vector>

namespace varnu {

// Where each line of a previewed text begins and ends, found in one pass so the view lays out
// and numbers only the lines in sight. A line ends at a line feed, a carriage return, a carriage
// return with its line feed (one break), U+0085, U+2028 or U+2029. A text that ends with a
// break has an empty last line after it; an empty text has one empty line. Offsets are UTF-16
// code units into the text.
class FilesTextLines {
public:
    FilesTextLines();
    explicit FilesTextLines(QStringView text);

    // Lines, including the empty one after a final break.
    qsizetype count() const { return qsizetype(m_starts.size()); }
    // Lines that begin inside the text: `count()` less the empty line after a final break.
    qsizetype startsInside() const { return m_breakAtEnd ? count() - 1 : count(); }
    qsizetype start(qsizetype line) const { return m_starts[size_t(line)]; }
    // The offset just before the line's break (the text's length for the last line).
    qsizetype end(qsizetype line) const { return m_ends[size_t(line)]; }
    // The line holding `offset`; an offset inside a break belongs to the line it ends.
    qsizetype lineAt(qsizetype offset) const;
    // Character cells of the widest line, tabs advancing to the next multiple of four and
    // every other code point one cell: an estimate of the width before any line is laid out.
    qsizetype widestCells() const { return m_widestCells; }

    static constexpr int kTabCells = 4;

private:
    std::vector<qsizetype> m_starts;
    std::vector<qsizetype> m_ends;
    qsizetype m_widestCells = 0;
    bool m_breakAtEnd = false;
};

}  // namespace varnu
