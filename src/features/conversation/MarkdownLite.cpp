/*
 * Splits Markdown text into a flat list of blocks in one forward pass over its lines. The small
 * matchers stand in for the regular expressions noted above them and work on views into the text,
 * which must stay unchanged while they are in use. blocks() tries the matchers in a fixed order;
 * the first that fits takes the lines that belong to its block and leaves the index on the next
 * unread one. Lines that nothing else claims become paragraphs, and marks inside a block's text
 * are kept as they stand.
 */
#include "features/conversation/MarkdownLite.h"

#include <algorithm>

namespace varnu {

namespace {

using Block = MarkdownLite::Block;

bool isWs(QChar c) {
    return c.isSpace();
}

// Works on single UTF-16 units, so a letter stored as a surrogate pair does not count as a word
// character.
bool isWord(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
               u == u'_';
    return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Punctuation_Connector ||
           c == QChar(0x200c) || c == QChar(0x200d);
}

qsizetype skipWs(QStringView s, qsizetype p) {
    while (p < s.size() && isWs(s[p]))
        ++p;
    return p;
}

// Trimming for lines: space separators and tabs only; line breaks stay.
bool isTrimmable(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || u == u'\t';
    return c.category() == QChar::Separator_Space;
}

// Returns the size of `s` when there is nothing but spaces and tabs, which isBlank relies on.
qsizetype trimmedStart(QStringView s) {
    qsizetype b = 0;
    while (b < s.size() && isTrimmable(s[b]))
        ++b;
    return b;
}

QStringView trimLine(QStringView s) {
    const qsizetype b = trimmedStart(s);
    qsizetype e = s.size();
    while (e > b && isTrimmable(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool isBlank(QStringView s) {
    return trimmedStart(s) == s.size();
}

// Three `c` at p.
bool three(QStringView s, qsizetype p, char16_t c) {
    return p + 3 <= s.size() && s[p] == c && s[p + 1] == c && s[p + 2] == c;
}

bool fenceAt(QStringView s, qsizetype p) {
    return three(s, p, u'`') || three(s, p, u'~');
}

// ^\s*(```|~~~)\s*[\w+-]*\s*$
bool isFence(QStringView s) {
    // At most one word may follow the mark: "```c++" is a fence, "```js title" is not.
    qsizetype p = skipWs(s, 0);
    if (!fenceAt(s, p))
        return false;
    p = skipWs(s, p + 3);
    while (p < s.size() && (isWord(s[p]) || s[p] == u'+' || s[p] == u'-'))
        ++p;
    return skipWs(s, p) == s.size();
}

// ^\s*([-*_])(\s*\1){2,}\s*$
bool isRule(QStringView s) {
    // Counts one repeated mark with whitespace anywhere between: "- - -" has three and is a rule,
    // "--" is too short, and "-*-" fails on the second mark.
    qsizetype p = skipWs(s, 0);
    if (p >= s.size() || (s[p] != u'-' && s[p] != u'*' && s[p] != u'_'))
        return false;
    const QChar c = s[p];
    int count = 0;
    for (; p < s.size(); ++p) {
        if (s[p] == c)
            ++count;
        else if (!isWs(s[p]))
            return false;
    }
    return count >= 3;
}

// ^#{1,6}\s+ : the level, and where the text begins; level 0 when it is no heading.
int heading(QStringView s, qsizetype* textStart) {
    // No indentation is skipped, so the hashes must open the line. "#x" and seven hashes both give
    // 0, and `textStart` is written only when a heading is found.
    qsizetype n = 0;
    while (n < s.size() && s[n] == u'#')
        ++n;
    if (n < 1 || n > 6 || n >= s.size() || !isWs(s[n]))
        return 0;
    *textStart = skipWs(s, n);
    return int(n);
}

// ^\s*([-*+]|\d+[.)])\s+ : where the item's text begins (-1 when no item); `numbered` says
// which kind of marker it was.
qsizetype listItem(QStringView s, bool* numbered) {
    // `numbered` may be written even when the answer is -1, as for "1.5", so callers must read it
    // only after a result of 0 or more. Whitespace must follow the marker: "- " is an empty item,
    // a bare "-" is none.
    qsizetype p = skipWs(s, 0);
    if (p >= s.size())
        return -1;
    if (s[p] == u'-' || s[p] == u'*' || s[p] == u'+') {
        *numbered = false;
        ++p;
    } else {
        const qsizetype digits = p;
        while (p < s.size() && s[p].isDigit())
            ++p;
        if (p == digits || p >= s.size() || (s[p] != u'.' && s[p] != u')'))
            return -1;
        *numbered = true;
        ++p;
    }
    if (p >= s.size() || !isWs(s[p]))
        return -1;
    return skipWs(s, p);
}

bool isQuote(QStringView s) {
    const qsizetype p = skipWs(s, 0);
    return p < s.size() && s[p] == u'>';
}

// ^\s*>\s? removed.
QStringView unquote(QStringView s) {
    // Expects a line that passed isQuote, since the + 1 steps over the ">" without looking. One
    // level is removed: "> > a" becomes "> a".
    qsizetype p = skipWs(s, 0) + 1;
    if (p < s.size() && isWs(s[p]))
        ++p;
    return s.mid(p);
}

// ^\s{2,}\S
bool isContinuation(QStringView s) {
    const qsizetype p = skipWs(s, 0);
    return p >= 2 && p < s.size();
}

// ^\s*(```|~~~|#{1,6}\s|>|[-*+]\s|\d+[.)]\s)
bool isBlockStart(QStringView s) {
    // Decides where a paragraph stops, and is looser than the matchers that open blocks: "```js
    // title" or an indented "# x" ends a paragraph, yet then starts a new one because isFence and
    // heading turn it down.
    const qsizetype p = skipWs(s, 0);
    if (fenceAt(s, p))
        return true;
    const QStringView rest = s.mid(p);
    if (rest.startsWith(u'>'))
        return true;
    qsizetype n = 0;
    while (n < rest.size() && rest[n] == u'#')
        ++n;
    if (n >= 1 && n <= 6 && n < rest.size() && isWs(rest[n]))
        return true;
    if (rest.size() >= 2 && (rest[0] == u'-' || rest[0] == u'*' || rest[0] == u'+') &&
        isWs(rest[1]))
        return true;
    qsizetype d = 0;
    while (d < rest.size() && rest[d].isDigit())
        ++d;
    return d > 0 && d + 1 < rest.size() && (rest[d] == u'.' || rest[d] == u')') &&
           isWs(rest[d + 1]);
}

// \s*:?-{3,}:?\s* from p; the end, or -1.
qsizetype delimiterCell(QStringView s, qsizetype p) {
    // Whitespace after the cell is consumed too, so on success the position is at the next bar, at
    // the end, or at a character that makes the row fail.
    p = skipWs(s, p);
    if (p < s.size() && s[p] == u':')
        ++p;
    const qsizetype dashes = p;
    while (p < s.size() && s[p] == u'-')
        ++p;
    if (p - dashes < 3)
        return -1;
    if (p < s.size() && s[p] == u':')
        ++p;
    return skipWs(s, p);
}

// ^\s*\|?\s*:?-{3,}:?\s*(\|\s*:?-{3,}:?\s*)*\|?\s*$
bool isDelimiterRow(QStringView s) {
    qsizetype p = skipWs(s, 0);
    if (p < s.size() && s[p] == u'|')
        ++p;
    p = delimiterCell(s, p);
    if (p < 0)
        return false;
    while (p < s.size() && s[p] == u'|') {
        const qsizetype next = delimiterCell(s, p + 1);
        // No cell after this bar: it is accepted as the closing bar when only whitespace follows,
        // as in "|---|---|".
        if (next < 0)
            return skipWs(s, p + 1) == s.size();
        p = next;
    }
    return p == s.size();
}

// Outer bars are optional: "| a | b |" and "a | b" both give "a" and "b". A row without text still
// gives one empty cell.
QStringList cells(QStringView line) {
    QStringView t = trimLine(line);
    if (t.startsWith(u'|'))
        t = t.mid(1);
    if (t.endsWith(u'|'))
        t.chop(1);
    QStringList out;
    qsizetype from = 0;
    while (true) {
        const qsizetype bar = t.indexOf(u'|', from);
        out.append(trimLine(t.mid(from, (bar < 0 ? t.size() : bar) - from)).toString());
        if (bar < 0)
            return out;
        from = bar + 1;
    }
}

// The line with every run of three `mark` taken out, left to right, then trimmed.
QString withoutFences(QStringView line, char16_t mark) {
    return trimLine(line.toString().remove(QString(3, QChar(mark)))).toString();
}

// Lines next to each other in the text, with the line feeds between them.
QString span(QStringView first, QStringView last) {
    // Both views must point into the same string, with `first` not after `last`, because the
    // result is whatever lies between the two pointers.
    return QStringView(first.data(), last.data() + last.size()).toString();
}

// Quoted lines have lost their markers and no longer touch in the source, so span() would bring
// the markers back.
QString joined(const std::vector<QStringView>& lines) {
    qsizetype size = 0;
    for (const QStringView l : lines)
        size += l.size() + 1;
    QString out;
    out.reserve(size);
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k > 0)
            out += u'\n';
        out += lines[k];
    }
    return out;
}

// The pieces between line feeds. `crlf` tells whether a carriage return came right before a
// line feed.
std::vector<QStringView> splitLines(QStringView all, bool* crlf) {
    // `crlf` is only ever raised, so the caller must start it as false. The piece after the last
    // line feed is added even when empty: "a\n" gives "a" and "", and an empty text gives one
    // empty line.
    std::vector<QStringView> lines;
    lines.reserve(size_t(all.size() / 16 + 1));
    qsizetype from = 0;
    for (qsizetype at = 0; (at = all.indexOf(u'\n', from)) >= 0; from = at + 1) {
        *crlf = *crlf || (at > 0 && all[at - 1] == u'\r');
        lines.emplace_back(all.data() + from, at - from);
    }
    lines.emplace_back(all.data() + from, all.size() - from);
    return lines;
}

}  // namespace

std::vector<Block> MarkdownLite::blocks(const QString& source) {
    // Without carriage return and line feed pairs the source is read in place.
    QString text = source;
    bool crlf = false;
    std::vector<QStringView> lines = splitLines(text, &crlf);
    if (crlf) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The views taken earlier do not follow the replacement, so the lines must be split again
        // before one is read. From here on `text` must not change.
        lines = splitLines(text, &crlf);
    }
    const size_t count = lines.size();
    // The delimiter row first: it rules out most lines at their first character.
    const auto startsTable = [&](size_t i) {
        // The bar in the upper line is required because a plain "---" also passes as a delimiter
        // row; without that test any line above a rule would become a table head.
        return i + 1 < count && isDelimiterRow(lines[i + 1]) && lines[i].contains(u'|');
    };

    std::vector<Block> out;
    // Prose has about one block for every two lines; a huge text grows the list as it goes.
    out.reserve(std::min<size_t>(count / 2 + 1, 4096));
    // From line i, which begins it, to the line before the first that ends it.
    const auto paragraph = [&](size_t& i) {
        // The first line is taken untested. A line such as "```js title" counts as a block start
        // but opens no other block, and would otherwise be met again forever.
        const size_t first = i++;
        while (i < count && !isBlank(lines[i]) && !isBlockStart(lines[i]) && !isRule(lines[i]) &&
               !startsTable(i))
            ++i;
        Block& b = out.emplace_back();
        b.kind = Block::Kind::para;
        b.text = span(lines[first], lines[i - 1]);
    };
    size_t i = 0;
    while (i < count) {
        const QStringView line = lines[i];
        if (isFence(line)) {
            // The closing line must use the same mark, so a block opened with "~~~" can contain
            // "```" lines.
            const char16_t mark = line.contains(u"~~~") ? u'~' : u'`';
            Block& b = out.emplace_back();
            b.kind = Block::Kind::code;
            b.lang = withoutFences(line, mark);
            const size_t first = ++i;
            // Three marks at the start of a line are enough to close, whatever follows them.
            // Without a closing line the block runs to the end of the text.
            while (i < count && !three(lines[i], trimmedStart(lines[i]), mark))
                ++i;
            // With no lines inside, lines[i - 1] would be the opening fence and the span would run
            // backwards; the text stays empty instead.
            if (i > first)
                b.text = span(lines[first], lines[i - 1]);
            if (i < count)
                ++i;  // the closing line
            continue;
        }
        if (isBlank(line)) {
            ++i;
            continue;
        }
        // Must come before the list test, since "- - -" also reads as a list item.
        if (isRule(line)) {
            out.emplace_back().kind = Block::Kind::rule;
            ++i;
            continue;
        }
        qsizetype headingText = 0;
        if (const int level = heading(line, &headingText)) {
            Block& b = out.emplace_back();
            b.kind = Block::Kind::heading;
            b.level = level;
            b.text = line.mid(headingText).toString();
            ++i;
            continue;
        }
        if (startsTable(i)) {
            Block& b = out.emplace_back();
            b.kind = Block::Kind::table;
            b.head = cells(line);
            // Steps over the head and the delimiter row. Body rows keep however many cells they
            // have, so a row can be shorter or longer than the head.
            i += 2;
            while (i < count && lines[i].contains(u'|') && !isBlank(lines[i]))
                b.rows.push_back(cells(lines[i++]));
            continue;
        }
        bool numbered = false;
        if (listItem(line, &numbered) >= 0) {
            Block& b = out.emplace_back();
            b.kind = Block::Kind::list;
            b.ordered = numbered;
            // The first pass matches the line that opened the list, so `items` has an entry before
            // back() is used. Indented items of the same kind join this flat list. An indented
            // item of the other kind is kept as text: "- a" followed by "  1. b" gives the single
            // item "a\n1. b", while an unindented "1. b" ends the list.
            while (i < count) {
                bool kind = false;
                const qsizetype itemText = listItem(lines[i], &kind);
                if (itemText >= 0 && kind == b.ordered) {
                    b.items.append(lines[i].mid(itemText).toString());
                } else if (isBlank(lines[i]) || !isContinuation(lines[i])) {
                    break;
                } else {
                    b.items.back() += u'\n';
                    b.items.back() += trimLine(lines[i]);
                }
                ++i;
            }
            continue;
        }
        if (isQuote(line)) {
            std::vector<QStringView> quoted;
            // Each line needs its own ">"; the first without one ends the quote. The content is
            // not split into blocks, so a list inside stays plain text.
            while (i < count && isQuote(lines[i]))
                quoted.push_back(unquote(lines[i++]));
            Block& b = out.emplace_back();
            b.kind = Block::Kind::quote;
            b.text = joined(quoted);
            continue;
        }
        paragraph(i);
    }
    return out;
}

}  // namespace varnu
