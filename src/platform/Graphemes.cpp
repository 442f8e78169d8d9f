/*
 * Splits, cuts and counts text at the grapheme boundaries Qt finds, where positions are UTF-16
 * units and -1 means no further boundary.
 */
#include "platform/Graphemes.h"

#include <QTextBoundaryFinder>

namespace varnu {

QStringList graphemes(const QString& text, qsizetype limit) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size() && (limit < 0 || out.size() < limit)) {
        qsizetype end = finder.toNextBoundary();
        // With no further boundary the rest becomes one piece, so the loop ends.
        if (end <= start)
            end = text.size();
        out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

QString graphemePrefix(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        // For e, a combining accent and x the boundaries are 2 and 3, so a count of 1 keeps two
        // units.
        end = next;
    }
    return text.left(end);
}

int graphemeCount(const QString& text) {
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

}  // namespace varnu
