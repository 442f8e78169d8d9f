#pragma once

#include <QString>

namespace varnu {

// Tooltip text from outside (names, e-mails, hosts, server messages) shown exactly as
// written. Qt renders a tooltip that looks like HTML as rich text, so a workspace named
// "<img src=...>" would make the tooltip load that file on hover (a FIFO blocks the UI
// thread; /dev/zero exhausts memory). Every tooltip built from outside text goes through
// here.
class PlainToolTip {
public:
    // `text` itself when Qt would show it as plain text; else the same characters escaped
    // into rich text that shows them literally.
    static QString of(const QString& text);
};

}  // namespace varnu
