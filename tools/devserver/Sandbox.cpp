/*
 * Builds a small fake file system in a temporary folder and translates host paths into paths
 * inside it. The constructor fixes the folder's canonical root and then seeds it, and the seed
 * writes through the unchecked localPath. A client's path goes through resolve instead, which
 * first judges the text of the path and then looks at the disk to see where links lead. The answer
 * is either the cleaned path with its local twin, or a refusal with a status and code ready to
 * send.
 */
#include "devserver/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "devserver/DevServer.h"

namespace varnu::dev {

namespace {

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

// The -c options stand before the subcommand and overrule the developer's own git settings, so the
// commit has an identity and never waits for a signing key. The wait makes each command finish
// before the next one starts, within ten seconds.
void git(const QString& dir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start("git", QStringList{"-c", "user.name=Demo", "-c", "user.email=demo@varnu.dev", "-c",
                               "init.defaultBranch=main", "-c", "commit.gpgsign=false"} +
                       args);
    p.waitForFinished(10000);
}

bool insideRoot(const QString& path, const QString& root) {
    if (root == QLatin1String("/"))
        return path.startsWith('/');
    // The added slash keeps siblings out: "/srv/shared2" starts with "/srv/shared" but is not
    // inside it.
    return path == root || path.startsWith(root + '/');
}

}  // namespace

Sandbox::Sandbox() {
    // Set before seed(), which builds its paths from m_root. If the temporary folder could not be
    // made, m_root would be empty and seeding would aim at the machine's real /home/demo, hence
    // the validity check.
    m_root = QFileInfo(m_dir.path()).canonicalFilePath();
    if (m_dir.isValid())
        seed();
}

QString Sandbox::localPath(const QString& hostPath) const {
    return m_root + QDir::cleanPath(QLatin1Char('/') + hostPath);
}

bool Sandbox::isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains('/') && !name.contains(QChar(0));
}

std::variant<Sandbox::Resolved, Sandbox::Refusal> Sandbox::resolve(
    const QString& hostPath, const QStringList& allowedRoots) const {
    if (!hostPath.startsWith('/') || hostPath.contains(QChar(0)))
        return Refusal{400, "invalid_path", "paths are absolute"};
    const QStringList parts = hostPath.split('/', Qt::SkipEmptyParts);
    // Compared by whole segment: "/home/demo/a..b" passes, while "/home/demo/../x" is refused even
    // though cleaning would remove the dots.
    if (parts.contains(QStringLiteral("..")))
        return Refusal{403, "traversal_forbidden", "\"..\" is not allowed in a path"};
    const QString clean = QDir::cleanPath(hostPath);
    for (const QString& rootPath : allowedRoots) {
        const QString root = QDir::cleanPath(rootPath);
        if (!insideRoot(clean, root))
            continue;
        const QString local = m_root + (clean == QLatin1String("/") ? QString() : clean);
        // Follow links: the real location of the path, or of its nearest existing
        // ancestor below the root when it does not exist yet, stays inside the root.
        const QString localRoot = localPath(root);
        // For a new file "/home/demo/new/a.txt" this climbs past "a.txt" and "new" to the existing
        // home folder. exists() follows links and is false for a dangling one, so isSymLink is
        // needed to stop the climb there.
        QString probe = local;
        while (!QFileInfo::exists(probe) && !QFileInfo(probe).isSymLink() &&
               insideRoot(probe, localRoot) && probe != localRoot)
            probe = QFileInfo(probe).path();
        if (insideRoot(probe, localRoot) && QFileInfo::exists(probe)) {
            // With the seeded link, "/home/demo/escape/passwd" has its real location in the
            // machine's /etc, outside the real root, and is refused. The root is made canonical
            // too, so both sides compare alike.
            const QString real = QFileInfo(probe).canonicalFilePath();
            const QString realRoot = QFileInfo(localRoot).canonicalFilePath();
            if (real.isEmpty() || !insideRoot(real, realRoot))
                return Refusal{403, "path_not_allowed", "the path leaves the allowed folders"};
        } else if (QFileInfo(probe).isSymLink()) {
            // A dangling link has no real location to compare, so it is refused instead of being
            // treated as a new file.
            return Refusal{403, "path_not_allowed", "the path leaves the allowed folders"};
        }
        // The first root that holds the path decides, and the path itself need not exist yet.
        return Resolved{clean, local, root};
    }
    return Refusal{403, "path_not_allowed", "the path is outside the allowed folders"};
}

void Sandbox::seed() {
    const QString home = localPath(homeDir());
    const QString project = localPath(demoProject());
    writeFile(project + "/README.md", "# Varnu demo\n\nA small project to try the client on.\n");
    writeFile(project + "/src/main.c",
              "#include <stdio.h>\n\nint main(void) {\n    puts(\"hello\");\n    return 0;\n}\n");
    writeFile(project + "/old.txt", "this file goes away\n");
    git(project, {"init", "-q"});
    git(project, {"add", "-A"});
    // The commit has to come before the edits below, or the diff would have nothing to compare
    // them with.
    git(project, {"commit", "-q", "-m", "Start the demo project"});
    // Uncommitted work for the diff: one change, one deletion, one new file.
    writeFile(project + "/README.md",
              "# Varnu demo\n\nA small project to try the client on.\n\nNow with notes.\n");
    QFile::remove(project + "/old.txt");
    writeFile(project + "/notes.txt", "remember the milk\n");

    writeFile(home + "/notes/todo.md", "- read the docs\n- write the tests\n");
    writeFile(home + "/.profile", "export EDITOR=vi\n");
    // The length is given because the data begins with a NUL, where a plain C string would end.
    writeFile(home + "/data.bin", QByteArray("\x00\x01\x02\xff\xfe binary", 13));
    QDir().mkpath(home + "/empty");
    QFile::link("/etc", home + "/escape");
    writeFile(localPath(sharedRoot()) + "/shared.txt", "shared with everyone on the host\n");
    writeFile(localPath("/etc/secret"), "outside every allowed folder\n");
}

Sandbox& sandbox(DevServer& server) {
    return server.area<Sandbox>();
}

}  // namespace varnu::dev
