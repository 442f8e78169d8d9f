#pragma once

#include <QString>
#include <optional>

namespace varnu {

// A folder only this user can enter, for files other local users must not reach or take
// over first (a lock, a local socket).
class PrivateFolder {
public:
    // Creates `path` with mode 0700 when it is missing (its parent must exist). An existing
    // one must be a real directory (not a link), owned by this user, with no access for its
    // group or anyone else; it is never loosened or tightened here. Answers nothing when the
    // folder is fit for use, else why not ("/tmp/x is owned by uid 1001").
    static std::optional<QString> ensure(const QString& path);

    // "<temp folder>/<name>-<uid>": a per-user name inside the shared temp folder.
    static QString inTemp(const QString& name);
};

}  // namespace varnu
