#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace varnu {

// One line of a diff text, exactly as written (its leading "+", "-", space or header word
// kept), without the line feed.
struct DiffLine {
    enum class Kind { addition, removal, context, hunk, meta };

    int id = 0;  // index inside its file section (0 is the "diff --git " line)
    Kind kind = Kind::context;
    QString text;

    bool operator==(const DiffLine&) const = default;
};

// The parsed section of one file.
struct DiffFileChunk {
    QString path;                    // the new path; the old one for a deletion
    std::optional<QString> oldPath;  // before a rename or copy, when it differs
    std::vector<DiffLine> lines;
    int added = 0;
    int removed = 0;
    bool isBinary = false;

    const QString& id() const { return path; }
    bool operator==(const DiffFileChunk&) const = default;
};

struct DiffParseResult {
    std::vector<DiffFileChunk> chunks;  // in the order of the text
    std::vector<DiffLine> orphanLines;  // non-empty lines before the first file section

    bool operator==(const DiffParseResult&) const = default;
};

// Reads git's unified diff. Total: every text gives a result.
//
// Inside a hunk, lines are read by the hunk header's line counts, so content that itself
// begins with "--" or "++" is counted as a removal or addition and never read as a file
// header. Paths come from the section's header lines with git's quoting undone.
namespace DiffParser {

inline const QString kUnnamedFile = QStringLiteral("(unnamed file)");

DiffParseResult parse(const QString& text);

// The class of a line read outside a hunk.
DiffLine::Kind classify(QStringView line);

}  // namespace DiffParser

}  // namespace varnu
