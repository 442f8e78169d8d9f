/*
 * Runs the git command line several times in a workspace folder and joins the answers into one
 * response: a base to compare with, the status list, the diff of tracked files, then one diff for
 * each untracked file. The runs share a pinned configuration and a cleaned environment, and the
 * diffs share one set of flags, so the pieces read alike. A failed step returns at once with a
 * status and code in place of a partial response. The size limit is applied last, to the joined
 * text.
 */
#include "devserver/WorktreeDiff.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace varnu::dev {

namespace {

// The agent gives git this long before it answers diff_timeout.
constexpr int kGitTimeoutMs = 8000;
// git's empty tree: what a repository without a first commit is compared against.
constexpr auto kEmptyTree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

// Read `exitCode` only after checking `finished`: a run that was cut off keeps the default 0,
// which looks like success.
struct GitRun {
    bool finished = false;
    int exitCode = 0;
    QByteArray out;
    QByteArray err;
};

// Configuration that would change what git prints, pinned to git's defaults.
const QStringList kPinnedConfig = {
    "-c", "core.quotePath=true",
    "-c", "diff.noprefix=false",
    "-c", "diff.mnemonicPrefix=false",
    "-c", "diff.suppressBlankEmpty=false",
    "-c", "diff.renames=true",
    "-c", "diff.relative=false",
    "-c", "color.ui=never",
    "-c", "core.safecrlf=false",
};

// Blocks the calling thread until git ends or the time limit passes, and the limit applies to each
// run separately, not to a whole diff.
GitRun git(const QString& dir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // English messages (the client reads a few of them), no pager, and never a repository
    // above the workspace's folder.
    env.insert("LC_ALL", "C");
    env.insert("GIT_PAGER", "cat");
    env.insert("GIT_CEILING_DIRECTORIES", QFileInfo(dir).absolutePath());
    // An inherited GIT_DIR or GIT_WORK_TREE would take precedence over the working directory and
    // point git at another repository.
    env.remove("GIT_EXTERNAL_DIFF");
    env.remove("GIT_DIR");
    env.remove("GIT_WORK_TREE");
    p.setProcessEnvironment(env);
    p.start("git", kPinnedConfig + args);
    GitRun run;
    run.finished = p.waitForFinished(kGitTimeoutMs);
    if (!run.finished) {
        // Wait briefly after the kill so the process is gone before `p` is destroyed; the returned
        // run still has `finished` false.
        p.kill();
        p.waitForFinished(1000);
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// Call this only for a run already judged a failure: it doesn't look at the exit code, so a
// successful run would also become diff_failed.
WorktreeDiffFailure failed(const GitRun& run) {
    if (!run.finished)
        return {504, "diff_timeout", "git diff did not finish within 8 seconds"};
    return {500, "diff_failed", QString::fromUtf8(run.err).trimmed()};
}

}  // namespace

QStringList worktreeDiffFlags() {
    // Command-line flags win over configuration; `-O/dev/null` cancels a configured file order.
    return {"--no-color",
            "--no-ext-diff",
            "--no-textconv",
            "--src-prefix=a/",
            "--dst-prefix=b/",
            "--unified=3",
            "-M",
            "-O/dev/null"};
}

std::variant<WorkspaceDiffResponse, WorktreeDiffFailure> worktreeDiff(const QString& workspaceId,
                                                                      const QString& localDir,
                                                                      qsizetype maxBytes) {
    // Checked first because a process can't start in a missing folder, and that would otherwise be
    // reported as a timeout.
    if (!QFileInfo(localDir).isDir())
        return WorktreeDiffFailure{500, "diff_failed",
                                   "worktree_missing: " + localDir + ": no such file or directory"};
    // A non-zero exit is not an error here, since a repository without a commit has no HEAD to
    // resolve.
    const GitRun head = git(localDir, {"rev-parse", "--verify", "--quiet", "HEAD"});
    if (!head.finished)
        return failed(head);
    // Separates a folder outside any repository, which fails here with git's message, from a
    // repository that merely lacks a commit.
    const GitRun top = git(localDir, {"rev-parse", "--show-toplevel"});
    if (!top.finished || top.exitCode != 0)
        return failed(top);
    const QString base = head.exitCode == 0 ? QStringLiteral("HEAD") : QString(kEmptyTree);

    WorkspaceDiffResponse out;
    out.workspaceId = workspaceId;
    const GitRun status = git(localDir, {"status", "--porcelain", "--untracked-files=all"});
    if (!status.finished || status.exitCode != 0)
        return failed(status);
    for (const QByteArray& line : status.out.split('\n')) {
        if (line.size() < 4)
            continue;
        out.changedFiles.push_back(
            {QString::fromUtf8(line.mid(3)), QString::fromUtf8(line.left(2)).trimmed()});
    }

    // Comparing with the base covers staged and unstaged changes together. Without `--exit-code`,
    // git returns 0 even when there are differences, so non-zero means a real error.
    const GitRun diff = git(localDir, QStringList{"diff"} + worktreeDiffFlags() << base);
    if (!diff.finished || diff.exitCode != 0)
        return failed(diff);
    QByteArray text = diff.out;
    // `-z` separates names with NUL and leaves them unquoted, so each can be passed straight back
    // to git as an argument.
    const GitRun others = git(localDir, {"ls-files", "--others", "--exclude-standard", "-z"});
    if (!others.finished || others.exitCode != 0)
        return failed(others);
    for (const QByteArray& name : others.out.split('\0')) {
        if (name.isEmpty())
            continue;
        // Once the text is over the limit, more files couldn't survive the cut, so no further
        // processes are started. The test is strict, so stopping here also leads to the truncated
        // mark below.
        if (text.size() > maxBytes)
            break;
        // --no-index answers 1 when the sides differ, which they always do here.
        const GitRun added = git(localDir, QStringList{"diff", "--no-index"} + worktreeDiffFlags()
                                               << "--"
                                               << "/dev/null" << QString::fromUtf8(name));
        if (!added.finished || added.exitCode > 1)
            return failed(added);
        text += added.out;
    }
    if (text.size() > maxBytes) {
        // Cut after the last whole line that fits, so no character is split.
        const qsizetype lastFeed = text.lastIndexOf('\n', maxBytes - 1);
        // With a limit of 8 and "abcd\nefgh\n", the last line feed at or before index 7 is at 4,
        // so 5 bytes stay. If the first line alone is too long, nothing is kept.
        text.truncate(lastFeed < 0 ? 0 : lastFeed + 1);
        out.truncated = true;
    }
    out.diff = QString::fromUtf8(text);
    return out;
}

}  // namespace varnu::dev
