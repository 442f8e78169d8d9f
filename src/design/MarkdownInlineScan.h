#pragma once

#include <QtGlobal>

namespace varnu {

// The inline parser's scan for the characters it stops at, with its vector path and the
// scalar one it must agree with. Internal to MarkdownInline.cpp; exposed for the tests and
// the fuzz target that hold one path against the other.
enum class MarkdownSimd { scalar, sse2 };
// The fastest path this build has.
MarkdownSimd markdownSimdBest();

// The first unit at or after `from` (and before `n`) that the inline scanner stops at: one
// of \ ` * _ [ ! ] < , and ~ when `strike` is set; `n` when there is none. A path this build
// lacks falls back to the scalar one.
qsizetype markdownNextSpecial(const char16_t* d, qsizetype from, qsizetype n, bool strike,
                              MarkdownSimd simd);

}  // namespace varnu
