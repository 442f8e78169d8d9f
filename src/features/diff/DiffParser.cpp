/*
 * Cuts git's diff text into one chunk per file and gives each line a kind, counting additions and
 * removals on the way. The parse function gathers lines from one "diff --git " header to the next
 * and hands each finished section to build, which walks it with two counters taken from the last
 * hunk header. While a counter is above zero, the first character of a line decides its kind;
 * otherwise classify does. Lines of text are moved rather than copied from the section into the
 * chunk, so a section is spent once it has been built.
 */
#include "features/diff/DiffParser.h"

#include "features/diff/DiffGitPath.h"

namespace varnu::DiffParser {

namespace {

// Within a hunk, file content carries a leading "+", "-" or space, so content that itself says
// "diff --git " does not match here and cannot split a section.
constexpr QStringView kHeader = u"diff --git ";

// Meta lines of a file section's header, besides "+++" and "---".
constexpr QStringView kMetaStarts[] = {
    u"diff --git ", u"index ",           u"new file mode",       u"deleted file mode", u"old mode",
    u"new mode",    u"similarity index", u"dissimilarity index", u"rename from",       u"rename to",
    u"copy from",   u"copy to",          u"Binary files",        u"GIT binary patch",  u"\\ "};

// "@@ -a[,b] +c[,d] @@": the number of old and new lines the hunk holds (a missing count
// is 1). None when the header cannot be read.
struct HunkCounts {
    qint64 oldLines = 0;
    qint64 newLines = 0;
};

// Reads one range from the front of s and leaves s at whatever follows it. From "-10,3 +12,4 @@"
// it sets count to 3 and leaves " +12,4 @@"; from "-5 +5 @@" it sets 1. The start number must be
// there but its value is dropped. After a false result s may be partly consumed, so the caller has
// to give up on the line.
bool readRange(QStringView& s, QChar sign, qint64& count) {
    if (s.isEmpty() || s.front() != sign)
        return false;
    s = s.mid(1);
    qsizetype i = 0;
    while (i < s.size() && s[i].isDigit())
        ++i;
    if (i == 0)
        return false;
    s = s.mid(i);
    count = 1;
    if (!s.isEmpty() && s.front() == u',') {
        s = s.mid(1);
        qsizetype j = 0;
        count = 0;
        // Digits stop being added once the count reaches 2^40, which keeps a very long number from
        // overflowing qint64; the loop below skips the digits left over.
        while (j < s.size() && s[j].isDigit() && count < (qint64(1) << 40))
            count = count * 10 + (s[j++].unicode() - '0');
        if (j == 0)
            return false;
        while (j < s.size() && s[j].isDigit())
            ++j;
        s = s.mid(j);
    }
    return true;
}

std::optional<HunkCounts> hunkCounts(QStringView line) {
    if (!line.startsWith(u"@@ "))
        return std::nullopt;
    QStringView s = line.mid(3);
    HunkCounts out;
    if (!readRange(s, u'-', out.oldLines) || !s.startsWith(u' '))
        return std::nullopt;
    s = s.mid(1);
    // Only the beginning of the rest is compared, so the function name git may print after the
    // second "@@" does no harm.
    if (!readRange(s, u'+', out.newLines) || !s.startsWith(u" @@"))
        return std::nullopt;
    return out;
}

// A rename or copy line names its path without a prefix; one that names nothing is ignored.
void setNamed(std::optional<QString>& path, QStringView rest) {
    QString name = DiffGitPath::unquote(rest);
    if (!name.isEmpty())
        path = std::move(name);
}

// Empties the strings of the section while leaving the vector its length, so the caller must clear
// it before filling it again.
DiffFileChunk build(std::vector<QString>&& section) {
    DiffFileChunk chunk;
    chunk.lines.reserve(section.size());
    std::optional<QString> newPath;
    std::optional<QString> oldPath;
    bool inHeader = true;  // before the first hunk, lines may name paths
    qint64 oldLeft = 0;
    qint64 newLeft = 0;
    for (size_t i = 0; i < section.size(); ++i) {
        QString& line = section[i];
        DiffLine::Kind kind;
        // The counters run down as lines are used up. After "@@ -1,2 +1,3 @@" the lines " a",
        // "-b", "+c", "+d" take old and new from 2/3 over 1/2, 0/2 and 0/1 to 0/0, and the line
        // after that is read by classify.
        if (oldLeft > 0 || newLeft > 0) {
            // Inside a hunk the first character alone decides; the counts say when it ends.
            const QChar c = line.isEmpty() ? u' ' : line.front();
            if (c == u'+' && newLeft > 0) {
                kind = DiffLine::Kind::addition;
                --newLeft;
            } else if (c == u'-' && oldLeft > 0) {
                kind = DiffLine::Kind::removal;
                --oldLeft;
            } else if (c == u' ' && oldLeft > 0 && newLeft > 0) {
                // An empty line is a context line whose space some tools drop.
                kind = DiffLine::Kind::context;
                --oldLeft;
                --newLeft;
            } else if (c == u'\\') {
                kind = DiffLine::Kind::meta;
            } else {
                // The hunk ended short of its counts: read on as outside a hunk.
                oldLeft = newLeft = 0;
                kind = classify(line);
            }
        } else {
            kind = classify(line);
        }
        if (kind == DiffLine::Kind::hunk) {
            // Set for a hunk header that can't be read as well, so that a later "+++ " line is not
            // taken for a path.
            inHeader = false;
            // A hunk kind comes from classify alone, which runs when both counters are 0. With an
            // unreadable header they therefore stay 0, and the lines below are classified one by
            // one.
            if (const auto counts = hunkCounts(line)) {
                oldLeft = counts->oldLines;
                newLeft = counts->newLines;
            }
        }
        if (kind == DiffLine::Kind::addition)
            ++chunk.added;
        else if (kind == DiffLine::Kind::removal)
            ++chunk.removed;

        // Later lines win: a "+++ " path replaces the one from "rename to ". Where stripDiffPrefix
        // gives nothing, the earlier value stays. The number passed to mid is the length of the
        // prefix just matched, so the two must change together.
        if (inHeader && kind == DiffLine::Kind::meta) {
            const QStringView v(line);
            if (v.startsWith(u"+++ ")) {
                if (auto p = DiffGitPath::stripDiffPrefix(v.mid(4)))
                    newPath = std::move(p);
            } else if (v.startsWith(u"--- ")) {
                if (auto p = DiffGitPath::stripDiffPrefix(v.mid(4)))
                    oldPath = std::move(p);
            } else if (v.startsWith(u"rename to ")) {
                setNamed(newPath, v.mid(10));
            } else if (v.startsWith(u"rename from ")) {
                setNamed(oldPath, v.mid(12));
            } else if (v.startsWith(u"copy to ")) {
                setNamed(newPath, v.mid(8));
            } else if (v.startsWith(u"copy from ")) {
                setNamed(oldPath, v.mid(10));
            }
        }
        // Not limited to the header, but content inside a hunk can't set it, because there a line
        // becomes meta only through a leading backslash.
        if (kind == DiffLine::Kind::meta &&
            (line.startsWith(u"Binary files") || line.startsWith(u"GIT binary patch")))
            chunk.isBinary = true;
        // Has to stay the last use of the line in this loop, as the move leaves it without its
        // text.
        chunk.lines.push_back(DiffLine{int(i), kind, std::move(line)});
    }
    // Read from the chunk, since the section's own strings have been moved away by now.
    const std::optional<QString> fromHeader =
        chunk.lines.empty() ? std::nullopt : DiffGitPath::headerPath(chunk.lines.front().text);
    // The "diff --git " line is the last resort before the placeholder name; it serves sections
    // whose other header lines gave no path.
    if (newPath)
        chunk.path = *newPath;
    else if (oldPath)
        chunk.path = *oldPath;
    else if (fromHeader)
        chunk.path = *fromHeader;
    else
        chunk.path = kUnnamedFile;
    if (newPath && oldPath && *newPath != *oldPath)
        chunk.oldPath = oldPath;
    return chunk;
}

}  // namespace

DiffLine::Kind classify(QStringView line) {
    // Must come before the tests for a single sign, which would count a "+++ " or "--- " file
    // header as an addition or removal. The price is that content like "--- x" looks the same,
    // which is why build does not ask here while a hunk has lines left.
    if (line.startsWith(u"+++") || line.startsWith(u"---"))
        return DiffLine::Kind::meta;
    if (line.startsWith(u"@@"))
        return DiffLine::Kind::hunk;
    if (line.startsWith(u'+'))
        return DiffLine::Kind::addition;
    if (line.startsWith(u'-'))
        return DiffLine::Kind::removal;
    for (QStringView start : kMetaStarts) {
        if (line.startsWith(start))
            return DiffLine::Kind::meta;
    }
    return DiffLine::Kind::context;
}

DiffParseResult parse(const QString& text) {
    DiffParseResult out;
    if (text.isEmpty())
        return out;
    std::vector<QString> section;
    bool open = false;
    qsizetype from = 0;
    // A last line without a line feed ends at the size of the text; from then moves one past it
    // and the loop stops.
    while (from <= text.size()) {
        qsizetype end = text.indexOf(u'\n', from);
        if (end < 0)
            end = text.size();
        QString line = text.mid(from, end - from);
        from = end + 1;
        if (QStringView(line).startsWith(kHeader)) {
            if (open)
                out.chunks.push_back(build(std::move(section)));
            section.clear();
            open = true;
        }
        if (open) {
            section.push_back(std::move(line));
        } else if (!line.isEmpty()) {
            // Taken before the move in the next statement, which gives the text away.
            const DiffLine::Kind kind = classify(line);
            out.orphanLines.push_back(DiffLine{int(out.orphanLines.size()), kind, std::move(line)});
        }
    }
    // No header follows the last section to close it, so it is built here.
    if (open)
        out.chunks.push_back(build(std::move(section)));
    return out;
}

}  // namespace varnu::DiffParser
