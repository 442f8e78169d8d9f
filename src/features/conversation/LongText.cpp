#include "features/conversation/LongText.h"

#include <algorithm>

namespace varnu {

namespace Conversation {

namespace {

// Where the part that starts at `from` ends: after the last line break within `cap`
// characters, or at `cap` itself when no line ends there (one very long line).
qsizetype cutAfter(QStringView text, qsizetype from, qsizetype cap) {
    const qsizetype limit = from + cap;
    if (limit >= text.size())
        return text.size();
    const qsizetype lastBreak = text.lastIndexOf(u'\n', limit - 1);
    if (lastBreak >= from + cap / 2)
        return lastBreak + 1;
    // A surrogate pair stays whole.
    return text[limit - 1].isHighSurrogate() ? limit - 1 : limit;
}

qsizetype indent(QStringView line) {
    qsizetype p = 0;
    while (p < line.size() && (line[p] == u' ' || line[p] == u'\t'))
        ++p;
    return p;
}

// The fence mark a line opens or closes with ("```" or "~~~"), or none.
QStringView fenceOf(QStringView line) {
    const QStringView rest = line.mid(indent(line));
    if (rest.startsWith(u"```"))
        return u"```";
    if (rest.startsWith(u"~~~"))
        return u"~~~";
    return {};
}

}  // namespace

CappedText capText(const QString& text, qsizetype cap) {
    if (text.size() <= cap)
        return {text, 0};
    const qsizetype end = cutAfter(text, 0, cap);
    CappedText out{text.left(end), 0};
    const QStringView rest = QStringView(text).mid(end);
    out.hiddenLines = rest.count(u'\n') + (rest.endsWith(u'\n') ? 0 : 1);
    return out;
}

std::vector<QString> splitText(const QString& text, qsizetype cap) {
    if (text.size() <= cap)
        return {text};
    std::vector<QString> parts;
    const QStringView all(text);
    QString openFence;  // the line that opened the code block a cut fell in
    QStringView mark;
    for (qsizetype from = 0; from < all.size();) {
        const qsizetype end = cutAfter(all, from, cap);
        const QStringView part = all.mid(from, end - from);
        QString piece = openFence.isEmpty() ? QString() : openFence + u'\n';
        // Follow the code blocks through the part, to know whether it ends inside one.
        for (qsizetype line = 0; line < part.size();) {
            qsizetype next = part.indexOf(u'\n', line);
            next = next < 0 ? part.size() : next + 1;
            const QStringView text = part.mid(line, next - line);
            const QStringView fence = fenceOf(text);
            if (mark.isEmpty() && !fence.isEmpty()) {
                mark = fence;
                openFence = text.trimmed().toString();
            } else if (!mark.isEmpty() && fence == mark) {
                mark = {};
                openFence.clear();
            }
            line = next;
        }
        piece += part;
        if (!mark.isEmpty()) {
            if (!piece.endsWith(u'\n'))
                piece += u'\n';
            piece += mark;
        }
        parts.push_back(std::move(piece));
        from = end;
    }
    return parts;
}

}  // namespace Conversation

}  // namespace varnu
