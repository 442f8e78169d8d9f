#pragma once

#include <QString>
#include <optional>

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

// The path typed for an entry of a listing of the uploads folder: the listing's folder joined
// to the entry's name, only when the folder is relative and never climbs (no ".."), the name
// is one plain name, and the joined path can be typed at all. Both come from the same answer:
// anything else would put another file than the chosen one at the prompt.
std::optional<QString> listedPath(const QString& relDir, const QString& name);

// 32 lower-case hexadecimal characters from 16 random bytes; new for every attempt.
QString randomUploadId();

}  // namespace UploadText

}  // namespace varnu
