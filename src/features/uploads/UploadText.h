#pragma once

#include <QString>

namespace varnu {

// The small text functions of uploads: quoting a path typed at a shell prompt, and the
// random id of one transfer attempt.
namespace UploadText {

// The path unchanged when it holds only letters, digits and "._-/"; otherwise one quoted
// word the shell reads back as the same bytes. Control characters (C0, DEL, C1) are spelled
// as escapes inside $'…', so typing them can never act as a key press at the prompt.
QString shellQuote(const QString& path);

// Whether a path may be typed at all: no file's path holds a NUL, and the shell would end
// the word there and read a shorter path than the one meant.
bool canType(const QString& path);

// 32 lower-case hexadecimal characters from 16 random bytes; new for every attempt.
QString randomUploadId();

}  // namespace UploadText

}  // namespace varnu
