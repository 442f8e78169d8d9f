/*
 * Tries the name sources in turn and stops at the first that holds text, cutting by graphemes
 * before upper-casing. A missing name trims to an empty string, so absent and blank names fall
 * through alike.
 */
#include "app/AccountInitials.h"

#include <QStringList>

#include "platform/Graphemes.h"

namespace varnu {

namespace {
// Spaces and tabs only: a line break inside a name is kept.
QString trimBlanks(const std::optional<QString>& text) {
    if (!text)
        return {};
    const QString& s = *text;
    qsizetype start = 0, end = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(s[start]))
        ++start;
    while (end > start && blank(s[end - 1]))
        --end;
    return s.mid(start, end - start);
}

}  // namespace

QString accountInitials(const std::optional<AccountNames>& user) {
    if (!user)
        return QStringLiteral("?");
    const QString first = trimBlanks(user->firstName);
    const QString last = trimBlanks(user->lastName);
    // Either name alone is enough to stop here.
    if (!first.isEmpty() || !last.isEmpty())
        return (graphemePrefix(first, 1) + graphemePrefix(last, 1)).toUpper();
    const QString name = trimBlanks(user->displayName);
    if (!name.isEmpty()) {
        const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() >= 2)
            return (graphemePrefix(words[0], 1) + graphemePrefix(words[1], 1)).toUpper();
        // Only spaces separate words, so a name with just a tab inside counts as one word and
        // gives its first two characters.
        return graphemePrefix(words.value(0), 2).toUpper();
    }
    return graphemePrefix(user->email, 2).toUpper();
}

}  // namespace varnu
