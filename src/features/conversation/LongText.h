#pragma once

#include <QString>
#include <vector>

namespace varnu {

namespace Conversation {

// The most characters of one text the conversation lays out at once: a longer text shows its
// beginning and offers the rest, and shown whole it is laid out in parts of about this size,
// each only while it is on screen.
constexpr qsizetype kTextCap = 12000;

// The beginning of a long text that is shown, cut at a line's end, and how many lines follow.
struct CappedText {
    QString shown;
    qsizetype hiddenLines = 0;
};
// `text` itself (nothing hidden) when it is no longer than `cap`.
CappedText capText(const QString& text, qsizetype cap = kTextCap);

// A long text in parts of at most about `cap` characters, cut at line ends; a code block that
// a cut falls in is closed at the end of one part and opened again, with its language, at
// the start of the next, so each part reads as Markdown on its own. One part when it fits.
std::vector<QString> splitText(const QString& text, qsizetype cap = kTextCap);

}  // namespace Conversation

}  // namespace varnu
