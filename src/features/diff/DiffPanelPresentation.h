#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "design/Palette.h"
#include "features/diff/DiffEntry.h"

namespace varnu {

class DiffModel;

// The diff panel's texts and colours, as plain functions of the model and its entries.
namespace DiffPanelPresentation {

// Lines of one file drawn at most; the rest are counted and named by a command.
inline constexpr int kLineCap = 1200;

enum class Body { notGit, zeroKnowledge, failureOnly, waiting, list };
Body body(const DiffModel& model);

// "1 file", "3 files".
QString fileCount(int files);
// "read at 15:41:07" and, when the diff no longer refreshes by itself, why.
QString footer(const QDateTime& readAt, bool pollsOnItsOwn, bool workspaceEnded);
// The row's tooltip: the path, or old path → new path.
QString tooltip(const DiffEntry& entry);
Role statusRole(const QString& code);
Role lineRole(DiffLine::Kind kind);
// What an open row without lines says instead; none when it shows its lines.
std::optional<QString> emptyBodyNote(const DiffEntry& entry, bool diffTruncated);
// The note under a file cut at the line cap: "<n> more lines in this file. ".
QString moreLines(int hidden);
// The command that prints a whole file's diff, with the path quoted for a POSIX shell.
QString gitDiffCommand(const QString& path);
// A text as one word of a POSIX shell: left alone when it holds only safe characters,
// otherwise in single quotes (a quote inside written as '\''). A text with control
// characters is written $'...' with each of them as \xHH, so that the copied command holds
// none: pasted, an escape or a ^U would edit the command line before the shell reads it.
QString shellQuoted(const QString& text);

}  // namespace DiffPanelPresentation

}  // namespace varnu
