#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "wire/WireWorkspaces.h"

namespace varnu {

// Quick open's matching and order. A query is matched against six texts of a workspace, in
// falling importance (name, project, branch, host, coding agent, path); each text scores
// by the kind of match (equal 1000, prefix 900, a substring at a word start 700-800, a
// substring elsewhere 600-700, the letters in order 100-500) plus its penalty, and the
// best sum is the workspace's rank. The steps are far enough apart that a weaker match
// on the name can still beat a better one on a less important text. Case is ignored and
// characters are what a person sees (grapheme clusters, canonically composed).
namespace NativeSearch {

// The score of one text, none when it does not match. An empty query scores 0 everywhere.
std::optional<int> score(const QString& query, const QString& text);
// The workspace's rank, none when no text matches; 0 for an empty query.
std::optional<int> rank(const QString& query, const Workspace& workspace);
// What the panel lists for a query as typed: with a query (trimmed), the ranked
// workspaces, best first, then the most recently active; without one, every workspace,
// those that need the person first. Ties keep the list's order.
QList<Workspace> results(const QString& query, const QList<Workspace>& workspaces);

}  // namespace NativeSearch

}  // namespace varnu
