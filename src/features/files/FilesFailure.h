#pragma once

#include <QString>
#include <exception>
#include <optional>

#include "features/files/FilesTypes.h"

namespace varnu {

// The browser's own error: its deadline for a request passed before an answer came.
struct FilesGaveUpWaiting {
    qint64 seconds = 0;
    bool operator==(const FilesGaveUpWaiting&) const = default;
};

// What went wrong reading a folder or a file, worded once, here.
struct FilesFailure {
    enum class Tone { refused, unanswered, waitingOnYou };

    Tone tone = Tone::refused;
    QString headline;
    QString action;
    bool retryable = false;
    bool offersHostRoute = false;
    std::optional<QString> detail;

    bool operator==(const FilesFailure&) const = default;

    // `error` is the exception a request ended with (an APIError, the give-up, or anything
    // else); `path` is the folder or file that was asked for.
    static FilesFailure describe(const std::exception_ptr& error, const QString& host,
                                 const FilesIdentity& identity, FilesRoute route,
                                 const QString& path);
    static FilesFailure gaveUp(qint64 seconds, const QString& host);
};

}  // namespace varnu
