/*
 * Joins the server's list of changed files with the sections parsed from the diff text into one
 * list for the panel. Sections are indexed by path, each listed file claims the one matching its
 * unquoted current path, and the unclaimed ones follow at the end. A separate helper sorts status
 * codes into kinds.
 */
#include "features/diff/DiffEntry.h"

#include <QHash>
#include <QSet>

#include "features/diff/DiffGitPath.h"

namespace varnu {

DiffStatusMark diffStatusMark(const QString& code) {
    if (code == u"U" || code == u"DD" || code == u"AA")
        return DiffStatusMark::conflict;
    if (code == u"??")
        return DiffStatusMark::untracked;
    if (code == u"!!")
        return DiffStatusMark::ignored;
    return DiffStatusMark::ordinary;
}

std::vector<DiffEntry> DiffEntry::merge(const std::vector<ChangedFile>& changedFiles,
                                        const std::vector<DiffFileChunk>& chunks) {
    QHash<QString, size_t> byPath;  // the later section of one path wins
    for (size_t i = 0; i < chunks.size(); ++i)
        byPath.insert(chunks[i].path, i);
    QSet<QString> used;
    std::vector<DiffEntry> out;
    out.reserve(changedFiles.size() + chunks.size());
    for (const ChangedFile& file : changedFiles) {
        DiffEntry entry;
        // A rename arrives as one string: "old.txt -> new.txt" has its arrow at 7, so the new side
        // starts at 11, past the four characters.
        const qsizetype arrow = file.path.indexOf(u" -> ");
        std::optional<QString> oldSide;
        QString newSide = file.path;
        if (arrow >= 0) {
            oldSide = file.path.left(arrow);
            newSide = file.path.mid(arrow + 4);
        }
        entry.path = DiffGitPath::unquote(newSide);
        if (const auto it = byPath.constFind(entry.path); it != byPath.cend()) {
            entry.chunk = chunks[*it];
            used.insert(entry.path);
        }
        if (oldSide)
            entry.oldPath = DiffGitPath::unquote(*oldSide);
        else if (entry.chunk)
            entry.oldPath = entry.chunk->oldPath;
        entry.code = file.status;
        entry.label = file.statusLabel();
        out.push_back(std::move(entry));
    }
    for (const DiffFileChunk& chunk : chunks) {
        // A claimed path skips all its sections, earlier duplicates too; duplicates of an
        // unclaimed path each get an entry.
        if (used.contains(chunk.path))
            continue;
        out.push_back(
            DiffEntry{chunk.path, chunk.oldPath, QString(), QStringLiteral("changed"), chunk});
    }
    return out;
}

}  // namespace varnu
