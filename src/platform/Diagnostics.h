#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <functional>

namespace varnu {

// Log categories, one per component, named "<bundle id>.<component>".
Q_DECLARE_LOGGING_CATEGORY(logApp)
Q_DECLARE_LOGGING_CATEGORY(logWire)
Q_DECLARE_LOGGING_CATEGORY(logAttach)
Q_DECLARE_LOGGING_CATEGORY(logTranscriptWatch)
Q_DECLARE_LOGGING_CATEGORY(logE2E)
Q_DECLARE_LOGGING_CATEGORY(logSecrets)
Q_DECLARE_LOGGING_CATEGORY(logUi)

// Single-line standard-error diagnostics with a bracketed prefix ("[varnu] ",
// "[varnu/e2e] "). Each line is written with one write() so lines from several threads
// never interleave; embedded newlines are replaced so a line stays a line.
class Diagnostics {
public:
    static void line(const QString& prefix, const QString& text);

    // Tests replace the sink to read what was written; pass {} to restore stderr.
    using Sink = std::function<void(const QByteArray& line)>;
    static void setSink(Sink sink);
};

}  // namespace varnu
