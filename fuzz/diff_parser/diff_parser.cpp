// The worktree diff parser reads whatever the agent's git printed: every text gives a
// result whose counts agree with its lines, whose sections hold the text from the first
// file header on, line for line, and whose paths are never empty. Git's quoting undoes
// exactly what git's quoting did.

#include <QStringList>

#include "common/FuzzCheck.h"
#include "features/diff/DiffGitPath.h"
#include "features/diff/DiffParser.h"

using namespace varnu;

namespace {

// Git's C-style quoting of a name's bytes: the named escapes, octal for the rest.
QString quoted(const QByteArray& name) {
    QByteArray out = "\"";
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (b < 0x20 || b >= 0x7f) {
            out += '\\';
            out += char('0' + (b >> 6));
            out += char('0' + ((b >> 3) & 7));
            out += char('0' + (b & 7));
        } else {
            out += c;
        }
    }
    out += '"';
    return QString::fromLatin1(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const DiffParseResult parsed = DiffParser::parse(text);

    QStringList rebuilt;
    for (const DiffFileChunk& chunk : parsed.chunks) {
        FUZZ_CHECK(!chunk.path.isEmpty());
        FUZZ_CHECK(!chunk.oldPath || *chunk.oldPath != chunk.path);
        FUZZ_CHECK(!chunk.lines.empty() && chunk.lines.front().text.startsWith(u"diff --git "));
        int added = 0;
        int removed = 0;
        for (size_t i = 0; i < chunk.lines.size(); ++i) {
            const DiffLine& line = chunk.lines[i];
            FUZZ_CHECK(line.id == int(i));
            FUZZ_CHECK(!line.text.contains(u'\n'));
            added += line.kind == DiffLine::Kind::addition;
            removed += line.kind == DiffLine::Kind::removal;
            if (line.kind == DiffLine::Kind::addition)
                FUZZ_CHECK(line.text.startsWith(u'+'));
            if (line.kind == DiffLine::Kind::removal)
                FUZZ_CHECK(line.text.startsWith(u'-'));
            rebuilt << line.text;
        }
        FUZZ_CHECK(added == chunk.added && removed == chunk.removed);
    }
    for (size_t i = 0; i < parsed.orphanLines.size(); ++i)
        FUZZ_CHECK(parsed.orphanLines[i].id == int(i) && !parsed.orphanLines[i].text.isEmpty());
    // Nothing from the first file header on is lost or changed.
    qsizetype first = 0;
    if (!text.startsWith(u"diff --git ")) {
        first = text.indexOf(u"\ndiff --git ");
        if (first >= 0)
            ++first;
    }
    FUZZ_CHECK((first < 0) == parsed.chunks.empty());
    if (first >= 0)
        FUZZ_CHECK(rebuilt.join(u'\n') == text.mid(first));

    // Any name git quotes reads back as itself.
    const QByteArray utf8 = text.toUtf8();
    FUZZ_CHECK(DiffGitPath::unquote(quoted(utf8)) == QString::fromUtf8(utf8));
    (void)DiffGitPath::stripDiffPrefix(text);
    (void)DiffGitPath::headerPath(text);
    return 0;
}
