#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "features/diff/DiffParser.h"
#include "wire/WireDiff.h"

namespace varnu {

// The kind of a git status code, which the file row colours differently.
enum class DiffStatusMark { ordinary, untracked, ignored, conflict };

DiffStatusMark diffStatusMark(const QString& code);

// One changed file as the diff panel shows it: the server's status for it and its parsed
// section, either of which may be missing.
struct DiffEntry {
    QString path;  // current path, unquoted
    std::optional<QString> oldPath;
    QString code;   // the server's status code as sent; empty when only the text names it
    QString label;  // the word shown for the code
    std::optional<DiffFileChunk> chunk;

    const QString& id() const { return path; }
    bool operator==(const DiffEntry&) const = default;

    // The server's files first, in its order, each with the section of its path; then the
    // sections that no server file names, in text order.
    static std::vector<DiffEntry> merge(const std::vector<ChangedFile>& changedFiles,
                                        const std::vector<DiffFileChunk>& chunks);
};

}  // namespace varnu
