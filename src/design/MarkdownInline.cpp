/*
 * Parses inline Markdown in one forward scan that turns the text into a flat list of nodes, each a
 * range of the source. Delimiters that may open or close emphasis are also chained in a list,
 * which is resolved early for the inside of a link and at the end for the rest. The nodes are then
 * merged into spans of equal style, and parse copies those into strings. Text without a special
 * character skips all of this. Working memory is kept per thread and cleared before each parse.
 */
#include "design/MarkdownInline.h"

#include <QUrl>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "design/MarkdownInlineScan.h"
#include "design/MarkdownLinks.h"
#include "platform/VectorCode.h"

namespace varnu {

namespace {

// A link destination and title are looked for this far at most, so text full of unfinished
// links stays linear.
constexpr qsizetype kLinkScan = 2048;
// Open parentheses allowed inside a bare destination; the 33rd makes the link fail and its
// brackets stay text.
constexpr int kParenDepth = 32;

// Four ranges: "!" to "/", ":" to "@", "[" to the backtick, and "{" to "~". These are also the
// characters a backslash can escape.
bool isAsciiPunct(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2f) || (u >= 0x3a && u <= 0x40) || (u >= 0x5b && u <= 0x60) ||
           (u >= 0x7b && u <= 0x7e);
}

// Beyond ASCII, space separators such as the no-break space count too, which matters to the
// delimiter rules as well as to links.
bool isWhite(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || u == u'\t' || u == u'\n' || u == u'\f' || u == u'\r';
    return c.category() == QChar::Separator_Space;
}

// In ASCII, the punctuation and symbol categories are exactly the ASCII punctuation.
bool isPunct(QChar c) {
    if (c.unicode() < 0x80)
        return isAsciiPunct(c);
    return c.isPunct() || c.isSymbol();
}

// The characters the scanner stops at; all others are plain text, read in one stretch.
constexpr std::array<bool, 128> kSpecial = [] {
    std::array<bool, 128> t{};
    for (const char c : {'\\', '`', '*', '_', '~', '[', '!', ']', '<'})
        t[size_t(c)] = true;
    return t;
}();

// The bound comes first, since the table has just 128 entries. "~" stops the scan only with
// strikethrough on; otherwise it is ordinary text.
bool isSpecial(char16_t u, bool strike) {
    return u < 0x80 && kSpecial[u] && (u != u'~' || strike);
}

qsizetype nextSpecialScalar(const char16_t* d, qsizetype from, qsizetype n, bool strike) {
    while (from < n && !isSpecial(d[from], strike))
        ++from;
    return from;
}

#ifdef __SSE2__
// Eight units at a time, the last few one by one: prose is mostly plain, and code blocks are
// long.
qsizetype nextSpecialSse2(const char16_t* d, qsizetype from, qsizetype n, bool strike) {
    // "[", "\", "]", "^", "_" and "`" are one range; "^" is let through and skipped below.
    const __m128i rangeLow = _mm_set1_epi16(0x5b);
    // The difference is 5, the largest offset from "[" that still lies in the range.
    const __m128i rangeWidth = _mm_set1_epi16(0x60 - 0x5b);
    const __m128i star = _mm_set1_epi16(u'*');
    // Without strikethrough this lane looks for "*" a second time, so the loop needs no branch for
    // the option.
    const __m128i tilde = _mm_set1_epi16(strike ? u'~' : u'*');
    const __m128i bang = _mm_set1_epi16(u'!');
    const __m128i angle = _mm_set1_epi16(u'<');
    const __m128i zero = _mm_setzero_si128();
    // A load takes eight units, so the loop ends while eight remain and reads nothing past the
    // end.
    for (; from + 8 <= n; from += 8) {
        const __m128i v = vector::load128(d + from);
        // Units below "[" wrap round to large values, and the saturating subtraction leaves zero
        // just for offsets 0 to 5. "a" has offset 6 and leaves 1, so it is no hit; "!" wraps to
        // 0xffc6 and is none either.
        const __m128i inRange =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, rangeLow), rangeWidth), zero);
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(inRange, _mm_cmpeq_epi16(v, star)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, tilde), _mm_cmpeq_epi16(v, bang)),
                         _mm_cmpeq_epi16(v, angle)));
        const unsigned mask = vector::topBits128(hit);
        if (mask != 0) {
            // Halved because the position counts bytes, and a UTF-16 unit has two.
            from += vector::firstLane(mask) / 2;
            // With a "^" at offset 3, from goes on by 3, back by 7 and on by the loop's 8: a net
            // step of 4, to the unit after it.
            if (isSpecial(d[from], strike))
                return from;
            // A "^": the next eight start right after it.
            from -= 7;
        }
    }
    return nextSpecialScalar(d, from, n, strike);
}
#endif

// The first special character at or after `from`, or `n`, by the fastest path there is.
qsizetype nextSpecial(const char16_t* d, qsizetype from, qsizetype n, bool strike) {
#ifdef __SSE2__
    return nextSpecialSse2(d, from, n, strike);
#else
    return nextSpecialScalar(d, from, n, strike);
#endif
}

// A matched bracket is turned into empty text by closeBracket; an unmatched one keeps its type and
// its one or two characters and prints as written.
enum class Type : unsigned char { text, delim, code, bracket };
// The values double as row numbers in the depth table and as indexes into level, so flagCount must
// stay last.
enum Flag { strong, emphasis, strike, flagCount };

// Every piece of text is a range of the parsed text: runs are cut from it at the end, so
// the scan itself allocates no strings.
struct Node {
    qsizetype pos = 0;
    qsizetype len = 0;  // delimiters: the characters left, `count`, are read from `pos`
    Type type = Type::text;
    char16_t ch = 0;  // delimiter character
    bool canOpen = false;
    bool canClose = false;
    bool image = false;  // bracket "!["
    int count = 0;       // delimiter characters left
    // Kept beside count because the multiple-of-three rule in processEmphasis goes by the run as
    // written, even after part of it is used.
    int length = 0;      // delimiter run length as written
    // Indexes rather than pointers, since the node vector may move while it grows.
    int prev = -1;       // delimiter list
    int next = -1;
    int link = -1;  // index into the links
};

// The two delimiters are given by node index; the nodes between them carry the flag.
struct Range {
    int open;
    int close;
    Flag flag;
};

// Working memory kept from one parse to the next on each thread: prose is parsed block by
// block, and most blocks are small.
struct Scratch {
    std::vector<Node> nodes;
    std::vector<int> brackets;
    std::vector<Range> ranges;
    std::vector<int> depth;
    std::vector<std::pair<qsizetype, qsizetype>> backticks;  // (run length, position)
    std::vector<QString> links;

    // depth is left out because runs assigns it afresh before reading it.
    void clear() {
        nodes.clear();
        brackets.clear();
        ranges.clear();
        backticks.clear();
        links.clear();
    }
    // A huge text does not leave its memory behind.
    void trim() {
        // depth holds one row of counters per flag, hence three times the allowance of the others.
        if (nodes.capacity() > 4096 || depth.capacity() > 3 * 4096 || backticks.capacity() > 4096 ||
            brackets.capacity() > 4096) {
            *this = Scratch{};
        }
    }
};

// Good for a single run: the list tail, the bracket barrier and the backtick index start out fresh
// and are not reset. It holds references to the text and the scratch memory, so both must outlive
// it.
class Parser {
public:
    Parser(const QString& text, MarkdownInline::Options options, Scratch& scratch)
        : m_t(text),
          m_d(reinterpret_cast<const char16_t*>(text.constData())),
          m_n(text.size()),
          m_options(options),
          m_nodes(scratch.nodes),
          m_brackets(scratch.brackets),
          m_ranges(scratch.ranges),
          m_depth(scratch.depth),
          m_backticks(scratch.backticks),
          m_links(scratch.links) {}

    // The caller has already found the first special character, so the scan starts there. The
    // emphasis outside links has to be settled before runs, which reads the matched ranges and the
    // delimiter counts left over.
    ProseSpans run(qsizetype firstSpecial) {
        scan(firstSpecial);
        processEmphasis(-1);
        return runs();
    }

private:
    // Positions outside the text read as a line break, so a delimiter at either end sees
    // whitespace there.
    QChar at(qsizetype i) const { return i >= 0 && i < m_n ? QChar(m_d[i]) : QChar(u'\n'); }

    // Every maximal run of backticks, by length and then position, for finding a code span's
    // closer at once. Built when the first backtick is met.
    void indexBacktickRuns() {
        m_backticksIndexed = true;
        for (qsizetype i = 0; i < m_n;) {
            if (m_d[i] != u'`') {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < m_n && m_d[j] == u'`')
                ++j;
            m_backticks.emplace_back(j - i, i);
            i = j;
        }
        // Runs are gathered by position, and the stable sort keeps that order within a length. A
        // single backtick at 0, a double at 2 and a single at 5 become (1,0), (1,5), (2,2).
        std::stable_sort(m_backticks.begin(), m_backticks.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // Empty pieces are dropped, and touching ones are joined to keep the node list short.
    void addText(qsizetype pos, qsizetype len) {
        if (len <= 0)
            return;
        if (!m_nodes.empty()) {
            Node& last = m_nodes.back();
            // Only plain text that touches joins: nothing after a link may merge into it.
            if (last.type == Type::text && last.link < 0 && last.pos + last.len == pos) {
                last.len += len;
                return;
            }
        }
        Node n;
        n.pos = pos;
        n.len = len;
        m_nodes.push_back(n);
    }

    // plain marks where the text not yet turned into a node begins. Each markup branch flushes up
    // to i, adds its own nodes and moves plain past them. It starts at 0, not at i, so the text
    // before the first special character is included.
    void scan(qsizetype i) {
        const qsizetype n = m_n;
        const bool strikethrough = m_options.strikethrough;
        qsizetype plain = 0;
        const auto flush = [&](qsizetype upTo) { addText(plain, upTo - plain); };
        while (i < n) {
            i = nextSpecial(m_d, i, n, strikethrough);
            if (i >= n)
                break;
            const char16_t c = m_d[i];
            // The backslash is left out and the character after it goes in as text, so it cannot
            // act as markup. Before anything but ASCII punctuation the backslash is ordinary text.
            if (c == u'\\' && i + 1 < n && isAsciiPunct(m_d[i + 1])) {
                flush(i);
                addText(i + 1, 1);
                i += 2;
                plain = i;
                continue;
            }
            // codeSpan jumps past the closing run, so markup characters inside a code span are not
            // looked at.
            if (c == u'`') {
                flush(i);
                i = codeSpan(i);
                plain = i;
                continue;
            }
            if (c == u'*' || c == u'_' || c == u'~') {
                flush(i);
                i = delimiterRun(i);
                plain = i;
                continue;
            }
            if (c == u'[' || (c == u'!' && i + 1 < n && m_d[i + 1] == u'[')) {
                flush(i);
                Node b;
                b.type = Type::bracket;
                b.image = c == u'!';
                b.pos = i;
                b.len = b.image ? 2 : 1;
                m_nodes.push_back(b);
                // The stack holds node indexes; closeBracket takes the innermost one first.
                m_brackets.push_back(int(m_nodes.size() - 1));
                i += b.len;
                plain = i;
                continue;
            }
            if (c == u']') {
                flush(i);
                i = closeBracket(i);
                plain = i;
                continue;
            }
            if (c == u'<') {
                // The text before it goes first: an autolink appends its own node.
                flush(i);
                // The stretch restarts at the "<" itself, so when no autolink follows, the "<"
                // remains in it as plain text.
                plain = i;
                if (const qsizetype end = autolink(i); end > i) {
                    i = end;
                    plain = i;
                    continue;
                }
            }
            // Reached by a special character that turned out to mean nothing here, such as "!"
            // without "[". It stays in the pending stretch.
            ++i;
        }
        flush(n);
    }

    qsizetype codeSpan(qsizetype i) {
        if (!m_backticksIndexed)
            indexBacktickRuns();
        qsizetype j = i;
        while (j < m_n && m_d[j] == u'`')
            ++j;
        const qsizetype length = j - i;
        // Pairs compare by length and then position, so this finds the nearest later run of at
        // least this length in sort order. Only an equal length closes the span, which the next
        // check confirms.
        const auto closer = std::lower_bound(m_backticks.begin(), m_backticks.end(),
                                             std::pair<qsizetype, qsizetype>(length, i + 1));
        if (closer != m_backticks.end() && closer->first == length) {
            qsizetype from = j;
            qsizetype to = closer->second;
            bool allSpace = true;
            for (qsizetype k = from; k < to && allSpace; ++k)
                allSpace = m_d[k] == u' ';
            // One space is taken off each side, so that code can begin or end with a backtick: two
            // backticks, a space, "`a`", a space and two backticks give "`a`". Content made up of
            // spaces is kept whole.
            if (to - from >= 2 && !allSpace && m_d[from] == u' ' && m_d[to - 1] == u' ') {
                ++from;
                --to;
            }
            Node code;
            code.type = Type::code;
            code.pos = from;
            code.len = to - from;
            m_nodes.push_back(code);
            return closer->second + length;
        }
        // The whole run becomes text and is stepped over, so its backticks are not tried again as
        // a shorter opener.
        addText(i, length);
        return j;
    }

    qsizetype delimiterRun(qsizetype i) {
        const char16_t c = m_d[i];
        qsizetype j = i;
        while (j < m_n && m_d[j] == c)
            ++j;
        const QChar before = at(i - 1);
        const QChar after = at(j);
        // A run can open before a non-space; if punctuation follows it, whitespace or punctuation
        // must also stand before it. In a*"b"* the first star has a letter before it and a quote
        // after it, so it cannot open. The test for closing is the mirror image.
        const bool left =
            !isWhite(after) && (!isPunct(after) || isWhite(before) || isPunct(before));
        const bool right =
            !isWhite(before) && (!isPunct(before) || isWhite(after) || isPunct(after));
        Node d;
        d.type = Type::delim;
        d.ch = c;
        d.pos = i;
        d.length = d.count = int(std::min<qsizetype>(j - i, 1 << 20));
        // An underscore within a word is markup on neither side: in snake_case it touches letters
        // both ways, so both tests fail. A star in the same place could open and close.
        if (c == u'_') {
            d.canOpen = left && (!right || isPunct(before));
            d.canClose = right && (!left || isPunct(after));
        } else {
            d.canOpen = left;
            d.canClose = right;
        }
        // Strikethrough is one or two tildes; longer runs print as written.
        if (c == u'~' && d.length > 2)
            d.canOpen = d.canClose = false;
        m_nodes.push_back(d);
        linkDelimiter();
        return j;
    }

    // Works on the node pushed last, so it must directly follow the push. A run that can neither
    // open nor close stays out of the list and prints through its count.
    void linkDelimiter() {
        const int index = int(m_nodes.size() - 1);
        if (m_nodes[index].canOpen || m_nodes[index].canClose) {
            m_nodes[index].prev = m_lastDelim;
            if (m_lastDelim >= 0)
                m_nodes[m_lastDelim].next = index;
            m_lastDelim = index;
        }
    }

    // "](destination "title")" after a bracket: the index after it, or -1.
    qsizetype inlineLink(qsizetype i, QString* destination) const {
        const qsizetype n = m_n;
        // Counted from the "(": a link whose closing ")" lies at or beyond this bound is no link.
        const qsizetype limit = std::min(n, i + kLinkScan);
        if (i >= n || m_d[i] != u'(')
            return -1;
        qsizetype p = i + 1;
        while (p < limit && isWhite(m_d[p]))
            ++p;
        // Gathered on the stack: a destination of ordinary length allocates once, at the end.
        QVarLengthArray<QChar, 256> dest;
        // The angle form may contain spaces, but a line break or another "<" ends the attempt.
        if (p < limit && m_d[p] == u'<') {
            ++p;
            while (p < limit && m_d[p] != u'>') {
                const QChar c = m_d[p];
                if (c == u'\n' || c == u'<')
                    return -1;
                if (c == u'\\' && p + 1 < limit && isAsciiPunct(m_d[p + 1]))
                    ++p;
                dest.append(QChar(m_d[p]));
                ++p;
            }
            if (p >= limit)
                return -1;
            ++p;
        } else {
            // Balanced parentheses belong to a bare destination: for "(a(b)c)" the depth goes to 1
            // and back to 0, the last ")" ends it, and "a(b)c" is the result.
            int depth = 0;
            while (p < limit) {
                const QChar c = m_d[p];
                if (isWhite(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
                    break;
                if (c == u'\\' && p + 1 < limit && isAsciiPunct(m_d[p + 1])) {
                    dest.append(QChar(m_d[p + 1]));
                    p += 2;
                    continue;
                }
                if (c == u'(') {
                    if (++depth > kParenDepth)
                        return -1;
                } else if (c == u')') {
                    if (depth == 0)
                        break;
                    --depth;
                }
                dest.append(c);
                ++p;
            }
            if (depth != 0)
                return -1;
        }
        const qsizetype afterDest = p;
        while (p < limit && isWhite(m_d[p]))
            ++p;
        // A title needs whitespace after the destination. It is checked for its closing mark and
        // skipped; its text is not kept.
        if (p < limit && p > afterDest && (m_d[p] == u'"' || m_d[p] == u'\'' || m_d[p] == u'(')) {
            const char16_t close = m_d[p] == u'(' ? u')' : m_d[p];
            ++p;
            while (p < limit && m_d[p] != close) {
                if (m_d[p] == u'\\' && p + 1 < limit)
                    ++p;
                ++p;
            }
            if (p >= limit)
                return -1;
            ++p;
            while (p < limit && isWhite(m_d[p]))
                ++p;
        }
        // The output is written only after this check, so a failed attempt leaves the caller's
        // string untouched.
        if (p >= limit || m_d[p] != u')')
            return -1;
        *destination = QString(dest.constData(), dest.size());
        return p + 1;
    }

    qsizetype closeBracket(qsizetype i) {
        if (m_brackets.empty()) {
            addText(i, 1);
            return i + 1;
        }
        const int opener = m_brackets.back();
        m_brackets.pop_back();
        // Brackets under the barrier were open when a link closed: no link may hold another.
        const bool underBarrier = m_brackets.size() < m_inactiveBelow;
        // When the stack falls below the barrier, the barrier comes down with it, so brackets
        // opened later can form links again. In "[a [b](x) c](y) [d](z)" the first link sets it to
        // 1, closing "[a" lowers it to 0, and "[d" becomes a link.
        m_inactiveBelow = std::min(m_inactiveBelow, m_brackets.size());
        QString destination;
        // An image is exempt from the barrier because it creates no link; its destination is read
        // just to find the end.
        const qsizetype end =
            m_nodes[opener].image || !underBarrier ? inlineLink(i + 1, &destination) : -1;
        if (end < 0) {
            addText(i, 1);
            return i + 1;
        }
        // The bracket becomes markup: emphasis inside the text is settled first, on its own.
        processEmphasis(opener);
        Node& open = m_nodes[opener];
        open.type = Type::text;
        // With no length, runs skips the node and the "[" or "![" disappears from the output.
        open.len = 0;
        if (!open.image) {
            // A refused target still loses its brackets and destination; the text between them
            // remains, without a link.
            if (markdownLinkOpens(destination)) {
                m_links.push_back(std::move(destination));
                // The nodes after the opener are the link's text, code and leftover delimiters
                // included. An autolink among them gives up its own target for this one.
                for (size_t k = size_t(opener) + 1; k < m_nodes.size(); ++k)
                    m_nodes[k].link = int(m_links.size() - 1);
            }
            // No link inside a link: earlier brackets can no longer open one.
            m_inactiveBelow = m_brackets.size();
        }
        return end;
    }

    qsizetype autolink(qsizetype i) {
        const qsizetype n = m_n;
        const qsizetype limit = std::min(n, i + kLinkScan);
        qsizetype p = i + 1;
        const auto ascii = [&](qsizetype k) { return QChar(m_d[k]); };
        // scheme:rest
        if (p < limit && ascii(p).isLetter() && m_d[p] < 0x80) {
            // A scheme is an ASCII letter followed by letters, digits, "+", "." or "-", 2 to 32
            // characters in all. "<a:b>" falls short of that and stays as written.
            qsizetype s = p + 1;
            while (s < limit && s - p < 32 &&
                   (m_d[s] < 0x80 && (ascii(s).isLetterOrNumber() || m_d[s] == u'+' ||
                                      m_d[s] == u'.' || m_d[s] == u'-')))
                ++s;
            if (s < limit && s - p >= 2 && m_d[s] == u':') {
                qsizetype e = s + 1;
                while (e < limit && m_d[e] != u'>' && m_d[e] != u'<' && !isWhite(m_d[e]) &&
                       m_d[e] >= 0x20)
                    ++e;
                if (e < limit && m_d[e] == u'>') {
                    appendLinkText(p, e - p);
                    return e + 1;
                }
            }
        }
        // e-mail: shown as its text, never a link
        qsizetype e = p;
        // Allows a single "@" with at least one character on each side: a second one is not in the
        // accepted set and returns -1, and the check after the loop turns down "<a@>".
        bool at = false;
        while (e < limit) {
            const QChar c = m_d[e];
            if (c == u'@' && !at && e > p) {
                at = true;
            } else if (c == u'>') {
                break;
            } else if (!(c.unicode() < 0x80 &&
                         (c.isLetterOrNumber() ||
                          QStringView(u".-_+!#$%&'*/=?^`{|}~").contains(c)))) {
                return -1;
            }
            ++e;
        }
        if (!at || e >= limit || m_d[e - 1] == u'@')
            return -1;
        // The angle brackets are dropped and the address goes in as text, so an "_" in it is not
        // taken for emphasis.
        addText(p, e - p);
        return e + 1;
    }

    void appendLinkText(qsizetype pos, qsizetype len) {
        QString target = m_t.mid(pos, len);
        if (!markdownLinkOpens(target)) {
            addText(pos, len);
            return;
        }
        // Pushed as a node of its own rather than through addText, which could merge it into the
        // text before it.
        m_links.push_back(std::move(target));
        Node node;
        node.pos = pos;
        node.len = len;
        node.link = int(m_links.size() - 1);
        m_nodes.push_back(node);
    }

    // Takes the node out of the delimiter list but leaves its count, so unused characters still
    // appear in the output. The tail moves back if it was this node.
    void unlink(int d) {
        Node& node = m_nodes[d];
        if (node.prev >= 0)
            m_nodes[node.prev].next = node.next;
        if (node.next >= 0)
            m_nodes[node.next].prev = node.prev;
        if (m_lastDelim == d)
            m_lastDelim = node.prev;
        node.prev = node.next = -1;
        node.canOpen = node.canClose = false;
    }

    // Matches the delimiters after node `bottom` (all when -1) and removes them from the list.
    void processEmphasis(int bottom) {
        // Nodes are numbered in text order, so comparing indexes compares positions. The walk goes
        // back from the tail to the earliest delimiter above bottom; the check after it covers a
        // list with none.
        int first = m_lastDelim;
        while (first >= 0 && m_nodes[first].prev > bottom)
            first = m_nodes[first].prev;
        if (first >= 0 && first <= bottom)
            first = -1;
        // Where the search for an opener may stop, per character, closer kind and length % 3.
        std::array<int, 18> openersBottom;
        openersBottom.fill(bottom);
        // Three characters, two kinds of closer and three remainders give 18 slots. A "**" that
        // can only close has key 0 + 0 + 2 = 2; a "_" that can also open has 6 + 3 + 1 = 10.
        const auto key = [](const Node& d) {
            const int c = d.ch == u'*' ? 0 : d.ch == u'_' ? 1 : 2;
            return c * 6 + (d.canOpen ? 3 : 0) + d.length % 3;
        };
        int current = first;
        while (current >= 0) {
            Node& closer = m_nodes[current];
            if (!closer.canClose) {
                current = closer.next;
                continue;
            }
            const int stopAt = openersBottom[size_t(key(closer))];
            int opener = closer.prev;
            bool found = false;
            while (opener > bottom && opener > stopAt) {
                const Node& o = m_nodes[opener];
                if (o.canOpen && o.ch == closer.ch) {
                    // If either run could both open and close, their lengths may not add up to a
                    // multiple of three unless both are multiples. In "*a**b*" the "**" fits
                    // neither star, as 1 + 2 = 3, so the outer stars pair and the "**" prints as
                    // text.
                    const bool odd = closer.ch != u'~' && (o.canClose || closer.canOpen) &&
                                     (o.length + closer.length) % 3 == 0 &&
                                     !(o.length % 3 == 0 && closer.length % 3 == 0);
                    // Tildes pair only with a run of the same size, so "~~a~" has no
                    // strikethrough.
                    const bool tildes = closer.ch != u'~' || o.count == closer.count;
                    if (!odd && tildes) {
                        found = true;
                        break;
                    }
                }
                opener = o.prev;
            }
            if (!found) {
                // Nothing up to here can open for this kind of closer, so later ones with the same
                // key stop here. Without it, long rows of unmatched delimiters would be searched
                // again and again.
                openersBottom[size_t(key(closer))] = closer.prev;
                const int next = closer.next;
                // A run that can still open stays listed for closers further on. The next index is
                // read first because unlink clears it.
                if (!closer.canOpen)
                    unlink(current);
                current = next;
                continue;
            }
            Node& o = m_nodes[opener];
            int use = 1;
            Flag flag = emphasis;
            if (closer.ch == u'~') {
                use = closer.count;
                flag = strike;
            } else if (o.count >= 2 && closer.count >= 2) {
                use = 2;
                flag = strong;
            }
            o.count -= use;
            closer.count -= use;
            m_ranges.push_back({opener, current, flag});
            // Delimiters between a matched pair leave the list, so ranges cannot cross. In "*a _b*
            // c_" the first "_" goes when the stars pair, and both underscores print as written.
            for (int d = o.next; d >= 0 && d != current;) {
                const int next = m_nodes[d].next;
                unlink(d);
                d = next;
            }
            if (o.count == 0)
                unlink(opener);
            // A closer with characters left stays current and looks for another opener.
            if (m_nodes[current].count == 0) {
                const int next = m_nodes[current].next;
                unlink(current);
                current = next;
            }
        }
        // Whatever is left above the bottom is plain text now.
        for (int d = m_lastDelim; d > bottom;) {
            // Read before unlink resets it. Removing these delimiters also keeps those inside a
            // link from pairing with any after it, while those at or below bottom stay listed for
            // a later call.
            const int prev = m_nodes[d].prev;
            unlink(d);
            d = prev;
        }
    }

    ProseSpans runs() {
        // Emphasis ranges cover the nodes strictly between their delimiters.
        const size_t size = m_nodes.size() + 1;
        // One row of counters per flag, laid end to end. Without ranges it is empty, so the loop
        // below checks for that before reading.
        m_depth.assign(m_ranges.empty() ? 0 : flagCount * size, 0);
        for (const Range& r : m_ranges) {
            // Marks where a range starts and ends, to be summed up along the nodes. A pair at
            // nodes 1 and 4 adds 1 at node 2 and takes it away at node 4, so nodes 2 and 3 are
            // covered.
            m_depth[r.flag * size + size_t(r.open) + 1] += 1;
            m_depth[r.flag * size + size_t(r.close)] -= 1;
        }
        std::array<int, flagCount> level{};
        ProseSpans out;
        out.spans.reserve(std::min<size_t>(m_nodes.size(), 64));
        // Copied rather than moved, because sameLink still reads m_links below.
        out.links = m_links;
        // The run being gathered: its attributes and the stretch of text it has so far.
        // Pieces that do not touch are rare (escapes, used delimiters between them), so
        // they are joined as they come.
        struct Style {
            bool strong = false;
            bool emphasis = false;
            bool strike = false;
            bool code = false;
            int link = -1;
        } style;
        bool open = false;
        qsizetype from = 0;
        qsizetype to = 0;
        bool joined = false;
        QString text;
        const auto finish = [&] {
            if (!open)
                return;
            ProseSpan& run = out.spans.emplace_back();
            // A span points either into the source text or, if its pieces were apart, at a string
            // in joined. Moving text out is fine, as it is assigned anew before the next join.
            if (joined) {
                run.joined = int(out.joined.size());
                out.joined.push_back(std::move(text));
            } else {
                run.from = from;
                run.length = to - from;
            }
            run.strong = style.strong;
            run.emphasis = style.emphasis;
            run.strike = style.strike;
            run.code = style.code;
            run.link = style.link;
            open = false;
        };
        for (size_t k = 0; k < m_nodes.size(); ++k) {
            // Must come before empty nodes are skipped, since a range can begin or end on one and
            // the levels would then be wrong for the rest of the text.
            if (!m_ranges.empty())
                for (int f = 0; f < flagCount; ++f)
                    level[f] += m_depth[f * size + k];
            const Node& node = m_nodes[k];
            // Used delimiter characters are markup; the rest of the run reads as written.
            const qsizetype len = node.type == Type::delim ? node.count : node.len;
            // Used-up delimiters and matched brackets end no run, so text on both sides of them
            // can share a span if the style is the same.
            if (len == 0)
                continue;
            const Style next{level[strong] > 0, level[emphasis] > 0, level[strike] > 0,
                             node.type == Type::code, node.link};
            if (open && (style.strong != next.strong || style.emphasis != next.emphasis ||
                         style.strike != next.strike || style.code != next.code ||
                         !sameLink(style.link, next.link)))
                finish();
            if (!open) {
                open = true;
                style = next;
                from = node.pos;
                to = node.pos + len;
                joined = false;
                continue;
            }
            if (!joined && node.pos == to) {
                to += len;
                continue;
            }
            // The first gap turns the run into a string of its own. For "a\*b" the pieces "a" and
            // "*b" do not touch, so "a" is copied and "*b" appended.
            if (!joined) {
                text = m_t.mid(from, to - from);
                joined = true;
            }
            text += QStringView(m_d + node.pos, len);
        }
        finish();
        return out;
    }

    bool sameLink(int a, int b) const {
        if (a == b)
            return true;
        // Linked text and plain text do not share a span.
        if (a < 0 || b < 0)
            return false;
        // Targets written apart may still be one place ("HTTPS://x" and "https://x").
        return m_links[size_t(a)] == m_links[size_t(b)] ||
               QUrl(m_links[size_t(a)], QUrl::TolerantMode) ==
                   QUrl(m_links[size_t(b)], QUrl::TolerantMode);
    }

    const QString& m_t;
    const char16_t* m_d;
    qsizetype m_n;
    MarkdownInline::Options m_options;
    std::vector<Node>& m_nodes;
    std::vector<int>& m_brackets;
    std::vector<Range>& m_ranges;
    std::vector<int>& m_depth;
    std::vector<std::pair<qsizetype, qsizetype>>& m_backticks;
    std::vector<QString>& m_links;
    bool m_backticksIndexed = false;
    // Tail of the delimiter list, or -1 when it is empty.
    int m_lastDelim = -1;
    // An opener whose place in the bracket stack, counted from 0, is below this can no longer
    // start a link.
    size_t m_inactiveBelow = 0;
};

}  // namespace

MarkdownSimd markdownSimdBest() {
#ifdef __SSE2__
    return MarkdownSimd::sse2;
#else
    return MarkdownSimd::scalar;
#endif
}

// Lets the caller choose the path. Both give the same index, and a build without SSE2 uses the
// scalar one whatever is asked for.
qsizetype markdownNextSpecial(const char16_t* d, qsizetype from, qsizetype n, bool strike,
                              MarkdownSimd simd) {
#ifdef __SSE2__
    if (simd == MarkdownSimd::sse2)
        return nextSpecialSse2(d, from, n, strike);
#endif
    Q_UNUSED(simd);
    return nextSpecialScalar(d, from, n, strike);
}

QList<ProseRun> MarkdownInline::parse(const QString& text) {
    return parse(text, Options{});
}

// Spans hold positions, not text, so they have to be read against the very string that was parsed.
QList<ProseRun> MarkdownInline::parse(const QString& text, Options options) {
    const ProseSpans found = spans(text, options);
    QList<ProseRun> out;
    out.reserve(qsizetype(found.spans.size()));
    for (const ProseSpan& span : found.spans) {
        ProseRun& run = out.emplaceBack();
        // A run of the whole text shares it rather than copying.
        if (span.joined < 0 && span.from == 0 && span.length == text.size())
            run.text = text;
        else
            run.text = found.text(text, span).toString();
        run.strong = span.strong;
        run.emphasis = span.emphasis;
        run.strike = span.strike;
        run.code = span.code;
        if (span.link >= 0)
            run.link = found.url(span.link);
    }
    return out;
}

ProseSpans MarkdownInline::spans(const QString& text) {
    return spans(text, Options{});
}

ProseSpans MarkdownInline::spans(const QString& text, Options options) {
    // Most pieces of prose hold no markup at all: one span of the whole.
    const auto* d = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    const qsizetype first = nextSpecial(d, 0, n, options.strikethrough);
    if (first == n) {
        ProseSpans out;
        // Empty text yields no span at all, not an empty one.
        if (n > 0)
            out.spans.push_back(ProseSpan{0, n});
        return out;
    }
    thread_local Scratch scratch;
    scratch.clear();
    ProseSpans found = Parser(text, options, scratch).run(first);
    // Comes after the parser has finished, as it may discard the nodes and links the parser was
    // working on; the result has its own copy of the links.
    scratch.trim();
    return found;
}

}  // namespace varnu
