#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace varnu {

// The quick reading of the commonest server frame, plain output: an object with exactly
// the members "type": "output" and "content": a string, in either order, keys and type
// written without escapes. The content's escapes are undone straight into UTF-8 bytes for
// the terminal, without a JSON tree or a UTF-16 copy. Anything else (other members,
// duplicates, lone surrogates, bytes that are not UTF-8, control characters in the string)
// gives nothing and the caller reads the frame with the full parser: the quick reading never
// refuses a frame, and what it reads the full parser reads to the same bytes.
//
// `readHead` is the one reading of every frame the session receives: it answers plain output
// (the message replaced by its content) or the frame's type, so each frame goes on to the one
// reader it is for.
struct OutputFrameScan {
    struct Head {
        enum class Kind {
            unread,       // not an object whose "type" is a string without escapes
            plainOutput,  // the message now holds the content, as takeContent leaves it
            typed,        // `type` is the "type" member's text, inside the message
        };
        Kind kind = Kind::unread;
        QByteArrayView type;
    };
    // Reads the head of `message`: plain output replaces it by its content; any other frame
    // is left untouched and its type named.
    static Head readHead(QByteArray& message);

    // The content as UTF-8.
    static std::optional<QByteArray> content(QByteArrayView json);
    // The same for a message: on success `message` holds the content (in a buffer of its
    // own, never larger than the frame) and true is answered; otherwise it is left untouched.
    static bool takeContent(QByteArray& message);
};

}  // namespace varnu
