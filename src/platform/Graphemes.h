#pragma once

#include <QString>
#include <QStringList>

namespace varnu {

// The user-perceived characters of `text` in order (a letter with its combining marks, an
// emoji sequence: one each), at most `limit` of them when a limit is given.
QStringList graphemes(const QString& text, qsizetype limit = -1);

// The first `count` user-perceived characters of `text` (all of it when it has fewer).
QString graphemePrefix(const QString& text, qsizetype count);

// How many user-perceived characters `text` has.
int graphemeCount(const QString& text);

}  // namespace varnu
