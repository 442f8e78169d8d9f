#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace varnu {

// Git's way of writing paths in a diff: C-style quoting for names with unusual bytes, and
// the a/ and b/ prefixes of the two sides.
namespace DiffGitPath {

// Undoes git's C-style quoting ("\"a\\tb\\303\\251\"" -> "a<tab>bé"). A text that is not
// wholly quoted is returned unchanged; bytes that are not UTF-8 become U+FFFD.
QString unquote(QStringView text);

// The path a "--- " or "+++ " line names: the text before a tab (git ends a name that holds
// a space with one), unquoted, without its a/ or b/ prefix. "/dev/null" and an empty or
// all-blank name are no path. Spaces inside and at the end of the name are kept.
std::optional<QString> stripDiffPrefix(QStringView text);

// The path a "diff --git a/X b/Y" line names (Y, without its prefix). Quoted sides are
// read whole; for two plain sides the line is split where both halves name the same file,
// so a name that itself holds " b/" comes out whole. No path when the line cannot be read.
std::optional<QString> headerPath(QStringView line);

}  // namespace DiffGitPath

}  // namespace varnu
