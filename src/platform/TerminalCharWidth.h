#pragma once

namespace varnu {

// Cells a printable character takes: 0 for combining marks and other zero-width
// characters (they join the character before them), 2 for wide East Asian characters and
// emoji shown as emoji, 1 for the rest.
int terminalCharWidth(char32_t codepoint);

// The same answer read from Unicode's ranges alone, without the table terminalCharWidth keeps
// for the first two planes: what that table is built from.
int terminalCharWidthFromRanges(char32_t codepoint);

}  // namespace varnu
