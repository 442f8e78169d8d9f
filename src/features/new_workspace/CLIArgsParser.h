#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace varnu {

// The extra flags as split into arguments, and why they do not parse when they don't.
struct CLIParse {
    QStringList args;
    std::optional<QString> error;  // one whole sentence

    bool operator==(const CLIParse&) const = default;
};

// Splits what a person typed as extra command-line flags into arguments. White space
// separates arguments; a double quote starts or ends a quoted run (inside it white space is
// kept), anywhere in an argument. There are no escapes: backslashes and single quotes are
// ordinary characters. The text is read as user-perceived characters, so a quote or space
// with a combining mark on it is an ordinary character and nothing is ever split inside
// one. An unclosed quote gives the arguments before it and an error; an empty quoted
// argument is dropped with an error.
CLIParse parseCLIArgs(const QString& text);

}  // namespace varnu
