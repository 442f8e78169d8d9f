// The parser on real git output, served the way the development agent serves it, must
// agree with `git diff --numstat` on which files changed and by how many lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

#include "devserver/WorktreeDiff.h"
#include "features/diff/DiffParser.h"

namespace varnu {
namespace {

// Equality covers the three fields, so a lost rename source fails the comparison just as a wrong
// line count does.
struct Count {
    int added = 0;  // -1 for a binary file
    int removed = 0;
    QString oldPath;  // a rename's earlier path
    bool operator==(const Count&) const = default;
};

// gtest finds this operator when a comparison fails and prints counts in words rather than raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Count& c) {
    return os << "+" << c.added << " -" << c.removed << " from '" << c.oldPath.toStdString() << "'";
}

class ScratchRepo {
public:
    // Naming the branch keeps the repository the same whatever default branch the host's git is
    // set to. The temporary folder already exists here, since members are built before the
    // constructor body runs.
    ScratchRepo() { git({"init", "-q", "-b", "main"}); }

    QString path() const { return m_dir.path(); }

    // Runs git in the scratch folder, blocks until it ends and returns its standard output. A
    // timeout or a bad exit code is recorded as a test failure, but the call still returns, so
    // callers may then work on empty output.
    QByteArray git(const QStringList& args) const {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        // The identity is passed per call so that commits work on a machine with no git user
        // configured. These options have to stand before the subcommand, which is why the caller's
        // arguments are appended last.
        p.start("git", QStringList{"-c", "user.name=T", "-c", "user.email=t@example.com"} + args);
        EXPECT_TRUE(p.waitForFinished(20000));
        // Exit code 1 is accepted because `git diff --no-index` uses it to say that the two files
        // differ, which is the normal result in numstat().
        EXPECT_LE(p.exitCode(), 1)
            << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    }

    // Creates the parent folders first, so "d b/e" makes the folder "d b", then replaces any
    // earlier content. A failed ASSERT leaves this helper but not the test that called it.
    void write(const QString& name, const QByteArray& bytes) const {
        QDir(m_dir.path()).mkpath(QFileInfo(name).path());
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    void link(const QString& target, const QString& name) const {
        // QFile::link does not replace an existing name, so the old link has to go before it can
        // be pointed at another target.
        QFile::remove(m_dir.filePath(name));
        ASSERT_TRUE(QFile::link(target, m_dir.filePath(name)));
    }

    void commitAll() const {
        git({"add", "-A"});
        git({"commit", "-q", "-m", "base"});
    }

    // What `git diff --numstat` says, plus each untracked file against /dev/null.
    std::map<QString, Count> numstat() const {
        // With -z the paths come unquoted and end in a NUL byte, so odd names need no decoding.
        // The other flags cancel the host settings one test turns on: without --no-ext-diff the
        // configured external program would run, and without -M the rename would appear as a
        // deletion and a new file.
        const QStringList flags = {"--numstat", "-z", "--no-ext-diff", "--no-textconv", "-M"};
        // Comparing with HEAD takes in staged and unstaged changes together, so the repository
        // needs at least one commit.
        QByteArray out = git(QStringList{"diff"} + flags << "HEAD");
        const QList<QByteArray> others =
            git({"ls-files", "--others", "--exclude-standard", "-z"}).split('\0');
        for (const QByteArray& name : others) {
            // The list ends in a NUL, so the split leaves an empty last piece, which is not a
            // file.
            if (!name.isEmpty())
                out += git(QStringList{"diff", "--no-index"} + flags << "--"
                                                                     << "/dev/null"
                                                                     << QString::fromUtf8(name));
        }
        std::map<QString, Count> counts;
        const QList<QByteArray> fields = out.split('\0');
        // A plain change is one field, "1<tab>1<tab>a.txt". A rename takes three: "1<tab>1<tab>"
        // with an empty path, then the old path, then the new one. The bound leaves out the empty
        // piece after the final NUL.
        for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
            // "added<tab>removed<tab>path": the path itself may hold tabs.
            const QByteArray& field = fields[i];
            const qsizetype t1 = field.indexOf('\t');
            const qsizetype t2 = t1 < 0 ? -1 : field.indexOf('\t', t1 + 1);
            if (t2 < 0)
                continue;
            // Only the first two tabs separate columns. For "1<tab>1<tab>tab<tab>here", t1 is 1
            // and t2 is 3, so the path is all that follows position 3, its own tab included.
            const QList<QByteArray> cols = {field.left(t1), field.mid(t1 + 1, t2 - t1 - 1),
                                            field.mid(t2 + 1)};
            Count c{
                cols[0] == "-" ? -1 : cols[0].toInt(), cols[1] == "-" ? -1 : cols[1].toInt(), {}};
            QString path = QString::fromUtf8(cols[2]);
            if (path.isEmpty()) {  // a rename: the old and the new path follow
                c.oldPath = QString::fromUtf8(fields[i + 1]);
                path = QString::fromUtf8(fields[i + 2]);
                // Steps over the two path fields just used, so that a path holding two tabs is not
                // read as a record of its own.
                i += 2;
                if (c.oldPath == "/dev/null")  // --no-index writes a new file this way
                    c.oldPath.clear();
            }
            counts[path] = c;
        }
        return counts;
    }

private:
    QTemporaryDir m_dir;
};

// Brings the parser's chunks into the shape numstat() returns. A binary chunk becomes -1 and -1 to
// match git's "-" columns, and a missing old path becomes an empty string. A second section for
// one path is reported as a failure and then overwrites the first.
std::map<QString, Count> parsedCounts(const DiffParseResult& parsed) {
    std::map<QString, Count> counts;
    for (const DiffFileChunk& c : parsed.chunks) {
        EXPECT_EQ(counts.count(c.path), 0u) << "two sections for " << c.path.toStdString();
        counts[c.path] = c.isBinary ? Count{-1, -1, c.oldPath.value_or(QString())}
                                    : Count{c.added, c.removed, c.oldPath.value_or(QString())};
    }
    return counts;
}

// Unwraps the result for tests that expect a diff. A failure is recorded with its code and detail,
// and an empty response is returned so that the caller can run on without touching the wrong
// variant member.
WorkspaceDiffResponse served(const ScratchRepo& repo) {
    auto diff = dev::worktreeDiff("w1", repo.path());
    if (auto* failure = std::get_if<dev::WorktreeDiffFailure>(&diff)) {
        ADD_FAILURE() << failure->code.toStdString() << ": " << failure->detail.toStdString();
        return {};
    }
    return std::get<WorkspaceDiffResponse>(diff);
}

QByteArray numbered(int from, int to) {
    QByteArray out;
    for (int i = from; i < to; ++i)
        out += "line " + QByteArray::number(i) + "\n";
    return out;
}

TEST(DiffAgainstGitTest, ParserMatchesNumstatOnVariedChanges) {
    ScratchRepo repo;
    repo.write("cfg.yml", "---\na: 1\n---\nb: 2\n");
    repo.write("q.sql", "-- comment\nselect 1;\n");
    repo.write("loop.c", "for (;;)\n  ++i;\n");
    repo.write("patch.diff", "--- a/x\n+++ b/x\n@@ -1 +1 @@\n-a\n+b\n");
    repo.write("old.txt", numbered(0, 30));
    repo.write("run.sh", "echo hi\n");
    // The length is given because the data starts with a NUL, at which a plain C string would end.
    // That NUL also makes git treat the file as binary.
    repo.write("img.bin", QByteArray("\x00\x01\x02 head", 9));
    repo.write("nonl.txt", "a\nb");
    repo.write("caf\u00e9.txt", "un\n");
    repo.write("d b/e", "one\n");
    repo.write("trail ", "one\n");
    repo.write("tab\there", "one\n");
    repo.write("quote\"name", "one\n");
    repo.write("crlf.txt", "x\r\ny\r\n");
    repo.write("gone.txt", "bye\n");
    repo.link("cfg.yml", "link");
    repo.commitAll();

    // A host whose git is set up to print something else: the served diff must not care.
    for (const auto& [key, value] : {std::pair{"diff.noprefix", "true"},
                                     {"diff.mnemonicPrefix", "true"},
                                     {"color.ui", "always"},
                                     {"diff.external", "/bin/false"},
                                     {"core.quotePath", "false"},
                                     {"diff.suppressBlankEmpty", "true"},
                                     {"diff.context", "0"},
                                     {"diff.renames", "false"}})
        repo.git({"config", key, value});

    // Content chosen to look like diff syntax: the added line "++ c" is printed as "+++ c", the
    // same shape as a file header.
    repo.write("cfg.yml", "---\na: 2\n---\n--- b\n++ c\n");
    // The removed line "-- comment" is printed as "--- comment", so the old-file header has a
    // lookalike too.
    repo.write("q.sql", "-- comment changed\n--- three\nselect 2;\n");
    repo.write("loop.c", "for (;;)\n  ++i;\n  ++j;\n++k\n");
    repo.write("patch.diff", "--- a/y\n+++ b/y\n@@ -1 +1 @@\n-a\n+c\n");
    repo.git({"mv", "old.txt", "moved.txt"});
    // 29 of the 30 lines stay the same, well above git's default similarity limit, so this counts
    // as a rename with one line added and one removed. The move is staged while this edit is not.
    repo.write("moved.txt", numbered(0, 29) + "changed\n");
    // Only the mode changes, which gives a section without hunks and a count of 0 and 0.
    QFile::setPermissions(repo.path() + "/run.sh",
                          QFile::permissions(repo.path() + "/run.sh") | QFile::ExeOwner);
    repo.write("img.bin", QByteArray("\x00\x09\x02 tail", 9));
    repo.write("nonl.txt", "a\nc");
    repo.write("caf\u00e9.txt", "deux\n\nwith blank above\n");
    repo.write("d b/e", "two\n");
    repo.write("trail ", "two\n");
    repo.write("tab\there", "two\n");
    repo.write("quote\"name", "two\n");
    repo.write("crlf.txt", "x\r\nz\r\n");
    QFile::remove(repo.path() + "/gone.txt");
    // Git stores a link as its target's name, so pointing it elsewhere shows as one line removed
    // and one added.
    repo.link("q.sql", "link");
    repo.write("new file \u00fc.txt", "fresh\n+++ not a header\n");

    const WorkspaceDiffResponse diff = served(repo);
    EXPECT_FALSE(diff.truncated);
    const DiffParseResult parsed = DiffParser::parse(diff.diff);
    EXPECT_TRUE(parsed.orphanLines.empty());
    const std::map<QString, Count> expected = repo.numstat();
    // Fifteen files from the base commit changed, with old.txt and moved.txt counted once as a
    // rename; the link and the untracked file make 17. The fixed number also keeps two empty maps
    // from passing as equal.
    EXPECT_EQ(expected.size(), 17u);
    EXPECT_EQ(parsedCounts(parsed), expected) << diff.diff.toStdString();
    EXPECT_EQ(expected.at("moved.txt").oldPath, "old.txt");
}

TEST(DiffAgainstGitTest, ADiffOverTheCapIsCutOnALineAndMarked) {
    ScratchRepo repo;
    repo.write("a.txt", "one\n");
    repo.write("big.txt", "start\n");
    repo.commitAll();
    repo.write("a.txt", "two\n");
    QByteArray big;
    // The two-byte letters make it likely that a cut at an arbitrary byte would split a character,
    // which the replacement character check below would then reveal.
    for (int i = 0; big.size() < 300 * 1024; ++i)
        big += "\u00e9t\u00e9 " + QByteArray::number(i) + "\n";
    repo.write("big.txt", big);

    const WorkspaceDiffResponse diff = served(repo);
    EXPECT_TRUE(diff.truncated);
    const QByteArray bytes = diff.diff.toUtf8();
    EXPECT_LE(bytes.size(), dev::kMaxDiffBytes);
    // The lines are only about a dozen bytes long, so dropping the unfinished last one must leave
    // the text close under the cap.
    EXPECT_GT(bytes.size(), dev::kMaxDiffBytes - 100);
    EXPECT_TRUE(bytes.endsWith('\n'));
    EXPECT_FALSE(diff.diff.contains(QChar::ReplacementCharacter));
    const std::map<QString, Count> counts = parsedCounts(DiffParser::parse(diff.diff));
    // Git lists a.txt before big.txt, so its section lies ahead of the cut and must still match
    // exactly.
    EXPECT_EQ(counts.at("a.txt"), repo.numstat().at("a.txt"));
    // The cut leaves the hunk with fewer lines than its header promises; those that arrived must
    // still be counted.
    EXPECT_GT(counts.at("big.txt").added, 10000);
}

TEST(DiffAgainstGitTest, FoldersThatCannotBeDiffedSayWhy) {
    QTemporaryDir plain;
    auto notGit = dev::worktreeDiff("w1", plain.path());
    ASSERT_TRUE(std::holds_alternative<dev::WorktreeDiffFailure>(notGit));
    EXPECT_EQ(std::get<dev::WorktreeDiffFailure>(notGit).code, "diff_failed");
    EXPECT_TRUE(std::get<dev::WorktreeDiffFailure>(notGit).detail.contains("not a git repository"));

    auto missing = dev::worktreeDiff("w1", plain.path() + "/gone");
    ASSERT_TRUE(std::holds_alternative<dev::WorktreeDiffFailure>(missing));
    EXPECT_TRUE(std::get<dev::WorktreeDiffFailure>(missing).detail.startsWith("worktree_missing"));

    // A repository without a first commit still shows its files.
    ScratchRepo fresh;
    fresh.write("first.txt", "hello\n");
    fresh.git({"add", "first.txt"});
    const WorkspaceDiffResponse diff = served(fresh);
    // The expected count is written out because numstat() compares with HEAD, which does not exist
    // before the first commit.
    EXPECT_EQ(parsedCounts(DiffParser::parse(diff.diff)).at("first.txt").added, 1);
}

}  // namespace
}  // namespace varnu
