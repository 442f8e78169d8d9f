#pragma once

#include <QString>

namespace varnu {

// How a session puts output into its terminal: at once and in one piece, any time on the
// main thread.
class TerminalBridge {
public:
    virtual ~TerminalBridge() = default;
    virtual void write(const QString& text) = 0;
};

}  // namespace varnu
