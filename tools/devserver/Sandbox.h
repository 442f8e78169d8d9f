#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <variant>

namespace varnu::dev {

class DevServer;

// The simulated host's file system: a private temporary folder that stands for the
// host's "/". Clients see host paths ("/home/demo/projects/varnu-demo"); every route maps
// them into the folder through `resolve`, which keeps them inside the allowed roots.
//
// Seeded with the demo user's home: a git project with uncommitted changes (for the
// worktree diff), a few text files, a hidden file, a binary file, and a symbolic link that
// points out of the sandbox (which `resolve` must refuse to follow).
class Sandbox {
public:
    Sandbox();

    static QString homeDir() { return QStringLiteral("/home/demo"); }
    static QString demoProject() { return QStringLiteral("/home/demo/projects/varnu-demo"); }
    static QString sharedRoot() { return QStringLiteral("/srv/shared"); }

    bool isValid() const { return m_dir.isValid(); }
    QString localRoot() const { return m_root; }

    // The local path of a host path, with no checks (for seeding and tests).
    QString localPath(const QString& hostPath) const;

    struct Resolved {
        QString hostPath;   // cleaned, absolute
        QString localPath;  // inside the sandbox
        QString root;       // the allowed root that holds it
    };
    struct Refusal {
        int status = 403;
        QString code;
        QString detail;
    };
    // Confines a host path to `allowedRoots` (host paths). Refuses a relative path, a NUL,
    // any ".." segment ("traversal_forbidden"), a path outside every root and a path whose
    // real location (after following links) leaves its root ("path_not_allowed").
    std::variant<Resolved, Refusal> resolve(const QString& hostPath,
                                            const QStringList& allowedRoots) const;

    // One plain name inside a folder: not empty, no "/" or NUL, not "." or "..".
    static bool isPlainName(const QString& name);

    // The uploads folder of a workspace folder (host paths), created on demand by writers.
    static QString uploadsDir(const QString& workspaceHostPath) {
        return workspaceHostPath + QStringLiteral("/.varnu/uploads");
    }
    static QString uploadsRelDir() { return QStringLiteral(".varnu/uploads"); }

private:
    void seed();

    QTemporaryDir m_dir;
    QString m_root;  // canonical
};

// The server's one sandbox.
Sandbox& sandbox(DevServer& server);

}  // namespace varnu::dev
