#include "design/MarkdownInline.h"

#include <QHash>
#include <QUrl>
#include <algorithm>
#include <array>
#include <vector>

namespace varnu {

namespace {

// A link destination and title are looked for this far at most, so text full of unfinished
// links stays linear.
constexpr qsizetype kLinkScan = 2048;
constexpr int kParenDepth = 32;

bool isAsciiPunct(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2f) || (u >= 0x3a && u <= 0x40) || (u >= 0x5b && u <= 0x60) ||
           (u >= 0x7b && u <= 0x7e);
}

bool isWhite(QChar c) {
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' ||
           c.category() == QChar::Separator_Space;
}

bool isPunct(QChar c) {
    return isAsciiPunct(c) || c.isPunct() || c.isSymbol();
}

bool openableLink(const QString& target, QUrl* out) {
    const QUrl url(target, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return false;
    *out = url;
    return true;
}

class Parser {
public:
    Parser(const QString& text, MarkdownInline::Options options) : m_t(text), m_options(options) {
        indexBacktickRuns();
    }

    QList<ProseRun> run() {
        scan();
        processEmphasis(-1);
        return runs();
    }

private:
    enum class Type { text, delim, code, bracket };
    enum Flag { strong, emphasis, strike, flagCount };
    struct Node {
        Type type = Type::text;
        QString text;
        QChar ch;        // delimiter or bracket character
        int count = 0;   // delimiter characters left
        int length = 0;  // delimiter run length as written
        bool canOpen = false;
        bool canClose = false;
        bool image = false;  // bracket "!["
        int prev = -1;       // delimiter list
        int next = -1;
        int link = -1;  // index into m_links
    };

    QChar at(qsizetype i) const { return i >= 0 && i < m_t.size() ? m_t.at(i) : QChar(u'\n'); }

    // Every maximal run of backticks, by length, for finding a code span's closer at once.
    void indexBacktickRuns() {
        for (qsizetype i = 0; i < m_t.size();) {
            if (m_t.at(i) != u'`') {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < m_t.size() && m_t.at(j) == u'`')
                ++j;
            m_runs[j - i].push_back(i);
            i = j;
        }
    }

    void addText(QStringView s) {
        if (s.isEmpty())
            return;
        if (!m_nodes.empty() && m_nodes.back().type == Type::text && m_nodes.back().link < 0)
            m_nodes.back().text += s;
        else {
            Node n;
            n.text = s.toString();
            m_nodes.push_back(std::move(n));
        }
    }

    void scan() {
        const qsizetype n = m_t.size();
        qsizetype i = 0;
        qsizetype plain = 0;
        const auto flush = [&](qsizetype upTo) {
            addText(QStringView(m_t).mid(plain, upTo - plain));
        };
        while (i < n) {
            const QChar c = m_t.at(i);
            if (c == u'\\' && i + 1 < n && isAsciiPunct(m_t.at(i + 1))) {
                flush(i);
                addText(QStringView(m_t).mid(i + 1, 1));
                i += 2;
                plain = i;
                continue;
            }
            if (c == u'`') {
                flush(i);
                i = codeSpan(i);
                plain = i;
                continue;
            }
            if (c == u'*' || c == u'_' || (c == u'~' && m_options.strikethrough)) {
                flush(i);
                i = delimiterRun(i);
                plain = i;
                continue;
            }
            if (c == u'[' || (c == u'!' && i + 1 < n && m_t.at(i + 1) == u'[')) {
                flush(i);
                Node b;
                b.type = Type::bracket;
                b.image = c == u'!';
                b.text = b.image ? QStringLiteral("![") : QStringLiteral("[");
                m_nodes.push_back(std::move(b));
                m_brackets.push_back(int(m_nodes.size() - 1));
                i += b.image ? 2 : 1;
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
                plain = i;
                if (const qsizetype end = autolink(i); end > i) {
                    i = end;
                    plain = i;
                    continue;
                }
            }
            ++i;
        }
        flush(n);
    }

    qsizetype codeSpan(qsizetype i) {
        qsizetype j = i;
        while (j < m_t.size() && m_t.at(j) == u'`')
            ++j;
        const qsizetype length = j - i;
        const auto runs = m_runs.constFind(length);
        if (runs != m_runs.constEnd()) {
            const auto closer = std::upper_bound(runs->begin(), runs->end(), i);
            if (closer != runs->end()) {
                QString content = m_t.mid(j, *closer - j);
                bool allSpace = true;
                for (const QChar ch : content)
                    allSpace = allSpace && ch == u' ';
                if (content.size() >= 2 && !allSpace && content.front() == u' ' &&
                    content.back() == u' ')
                    content = content.mid(1, content.size() - 2);
                Node code;
                code.type = Type::code;
                code.text = content;
                m_nodes.push_back(std::move(code));
                return *closer + length;
            }
        }
        addText(QStringView(m_t).mid(i, length));
        return j;
    }

    qsizetype delimiterRun(qsizetype i) {
        const QChar c = m_t.at(i);
        qsizetype j = i;
        while (j < m_t.size() && m_t.at(j) == c)
            ++j;
        const QChar before = at(i - 1);
        const QChar after = at(j);
        const bool left =
            !isWhite(after) && (!isPunct(after) || isWhite(before) || isPunct(before));
        const bool right =
            !isWhite(before) && (!isPunct(before) || isWhite(after) || isPunct(after));
        Node d;
        d.type = Type::delim;
        d.ch = c;
        d.length = d.count = int(std::min<qsizetype>(j - i, 1 << 20));
        d.text = m_t.mid(i, j - i);
        if (c == u'_') {
            d.canOpen = left && (!right || isPunct(before));
            d.canClose = right && (!left || isPunct(after));
        } else {
            d.canOpen = left;
            d.canClose = right;
        }
        if (c == u'~' && d.length > 2)
            d.canOpen = d.canClose = false;
        m_nodes.push_back(std::move(d));
        const int index = int(m_nodes.size() - 1);
        if (m_nodes[index].canOpen || m_nodes[index].canClose) {
            m_nodes[index].prev = m_lastDelim;
            if (m_lastDelim >= 0)
                m_nodes[m_lastDelim].next = index;
            m_lastDelim = index;
        }
        return j;
    }

    // "](destination "title")" after a bracket: the index after it, or -1.
    qsizetype inlineLink(qsizetype i, QString* destination) const {
        const qsizetype n = m_t.size();
        const qsizetype limit = std::min(n, i + kLinkScan);
        if (i >= n || m_t.at(i) != u'(')
            return -1;
        qsizetype p = i + 1;
        while (p < limit && isWhite(m_t.at(p)))
            ++p;
        QString dest;
        if (p < limit && m_t.at(p) == u'<') {
            ++p;
            while (p < limit && m_t.at(p) != u'>') {
                const QChar c = m_t.at(p);
                if (c == u'\n' || c == u'<')
                    return -1;
                if (c == u'\\' && p + 1 < limit && isAsciiPunct(m_t.at(p + 1)))
                    ++p;
                dest += m_t.at(p);
                ++p;
            }
            if (p >= limit)
                return -1;
            ++p;
        } else {
            int depth = 0;
            while (p < limit) {
                const QChar c = m_t.at(p);
                if (isWhite(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
                    break;
                if (c == u'\\' && p + 1 < limit && isAsciiPunct(m_t.at(p + 1))) {
                    dest += m_t.at(p + 1);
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
                dest += c;
                ++p;
            }
            if (depth != 0)
                return -1;
        }
        const qsizetype afterDest = p;
        while (p < limit && isWhite(m_t.at(p)))
            ++p;
        if (p < limit && p > afterDest &&
            (m_t.at(p) == u'"' || m_t.at(p) == u'\'' || m_t.at(p) == u'(')) {
            const QChar close = m_t.at(p) == u'(' ? u')' : m_t.at(p);
            ++p;
            while (p < limit && m_t.at(p) != close) {
                if (m_t.at(p) == u'\\' && p + 1 < limit)
                    ++p;
                ++p;
            }
            if (p >= limit)
                return -1;
            ++p;
            while (p < limit && isWhite(m_t.at(p)))
                ++p;
        }
        if (p >= limit || m_t.at(p) != u')')
            return -1;
        *destination = dest;
        return p + 1;
    }

    qsizetype closeBracket(qsizetype i) {
        if (m_brackets.empty()) {
            addText(u"]");
            return i + 1;
        }
        const int opener = m_brackets.back();
        m_brackets.pop_back();
        // Brackets under the barrier were open when a link closed: no link may hold another.
        const bool underBarrier = m_brackets.size() < m_inactiveBelow;
        m_inactiveBelow = std::min(m_inactiveBelow, m_brackets.size());
        QString destination;
        const qsizetype end =
            m_nodes[opener].image || !underBarrier ? inlineLink(i + 1, &destination) : -1;
        if (end < 0) {
            addText(u"]");
            return i + 1;
        }
        // The bracket becomes markup: emphasis inside the text is settled first, on its own.
        processEmphasis(opener);
        Node& open = m_nodes[opener];
        open.type = Type::text;
        open.text.clear();
        if (!open.image) {
            QUrl url;
            if (openableLink(destination, &url)) {
                m_links.push_back(url);
                for (size_t k = size_t(opener) + 1; k < m_nodes.size(); ++k)
                    m_nodes[k].link = int(m_links.size() - 1);
            }
            // No link inside a link: earlier brackets can no longer open one.
            m_inactiveBelow = m_brackets.size();
        }
        // Nothing after the link may merge into it.
        Node fence;
        m_nodes.push_back(std::move(fence));
        return end;
    }

    qsizetype autolink(qsizetype i) {
        const qsizetype n = m_t.size();
        const qsizetype limit = std::min(n, i + kLinkScan);
        qsizetype p = i + 1;
        // scheme:rest
        if (p < limit && m_t.at(p).isLetter() && m_t.at(p).unicode() < 0x80) {
            qsizetype s = p + 1;
            while (
                s < limit && s - p < 32 &&
                (m_t.at(s).unicode() < 0x80 && (m_t.at(s).isLetterOrNumber() || m_t.at(s) == u'+' ||
                                                m_t.at(s) == u'.' || m_t.at(s) == u'-')))
                ++s;
            if (s < limit && s - p >= 2 && m_t.at(s) == u':') {
                qsizetype e = s + 1;
                while (e < limit && m_t.at(e) != u'>' && m_t.at(e) != u'<' && !isWhite(m_t.at(e)) &&
                       m_t.at(e).unicode() >= 0x20)
                    ++e;
                if (e < limit && m_t.at(e) == u'>') {
                    const QString target = m_t.mid(p, e - p);
                    appendLinkText(target, target);
                    return e + 1;
                }
            }
        }
        // e-mail: shown as its text, never a link
        qsizetype e = p;
        bool at = false;
        while (e < limit) {
            const QChar c = m_t.at(e);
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
        if (!at || e >= limit || m_t.at(e - 1) == u'@')
            return -1;
        addText(QStringView(m_t).mid(p, e - p));
        return e + 1;
    }

    void appendLinkText(const QString& text, const QString& target) {
        QUrl url;
        if (!openableLink(target, &url)) {
            addText(text);
            return;
        }
        m_links.push_back(url);
        Node node;
        node.text = text;
        node.link = int(m_links.size() - 1);
        m_nodes.push_back(std::move(node));
        m_nodes.push_back(Node{});
    }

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
        int first = m_lastDelim;
        while (first >= 0 && m_nodes[first].prev > bottom)
            first = m_nodes[first].prev;
        if (first >= 0 && first <= bottom)
            first = -1;
        // Where the search for an opener may stop, per character, closer kind and length % 3.
        std::array<int, 18> openersBottom;
        openersBottom.fill(bottom);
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
                    const bool odd = closer.ch != u'~' && (o.canClose || closer.canOpen) &&
                                     (o.length + closer.length) % 3 == 0 &&
                                     !(o.length % 3 == 0 && closer.length % 3 == 0);
                    const bool tildes = closer.ch != u'~' || o.count == closer.count;
                    if (!odd && tildes) {
                        found = true;
                        break;
                    }
                }
                opener = o.prev;
            }
            if (!found) {
                openersBottom[size_t(key(closer))] = closer.prev;
                const int next = closer.next;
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
            for (int d = o.next; d >= 0 && d != current;) {
                const int next = m_nodes[d].next;
                unlink(d);
                d = next;
            }
            if (o.count == 0)
                unlink(opener);
            if (m_nodes[current].count == 0) {
                const int next = m_nodes[current].next;
                unlink(current);
                current = next;
            }
        }
        // Whatever is left above the bottom is plain text now.
        for (int d = m_lastDelim; d > bottom;) {
            const int prev = m_nodes[d].prev;
            unlink(d);
            d = prev;
        }
    }

    QList<ProseRun> runs() const {
        // Emphasis ranges cover the nodes strictly between their delimiters.
        std::array<std::vector<int>, flagCount> depth;
        for (auto& d : depth)
            d.assign(m_nodes.size() + 1, 0);
        for (const Range& r : m_ranges) {
            depth[r.flag][size_t(r.open) + 1] += 1;
            depth[r.flag][size_t(r.close)] -= 1;
        }
        std::array<int, flagCount> level{};
        QList<ProseRun> out;
        for (size_t k = 0; k < m_nodes.size(); ++k) {
            for (int f = 0; f < flagCount; ++f)
                level[f] += depth[f][k];
            const Node& node = m_nodes[k];
            QString text;
            if (node.type == Type::delim) {
                // Used characters are markup; the rest of the run reads as written, the
                // opener's leftovers before its used ones, the closer's after.
                text = QString(node.count, node.ch);
            } else {
                text = node.text;
            }
            if (text.isEmpty())
                continue;
            ProseRun run;
            run.text = text;
            run.strong = level[strong] > 0;
            run.emphasis = level[emphasis] > 0;
            run.strike = level[strike] > 0;
            run.code = node.type == Type::code;
            if (node.link >= 0)
                run.link = m_links[size_t(node.link)];
            if (!out.isEmpty()) {
                ProseRun& last = out.back();
                if (last.strong == run.strong && last.emphasis == run.emphasis &&
                    last.strike == run.strike && last.code == run.code && last.link == run.link) {
                    last.text += run.text;
                    continue;
                }
            }
            out.push_back(std::move(run));
        }
        return out;
    }

    struct Range {
        int open;
        int close;
        Flag flag;
    };

    const QString& m_t;
    MarkdownInline::Options m_options;
    QHash<qsizetype, std::vector<qsizetype>> m_runs;
    std::vector<Node> m_nodes;
    std::vector<int> m_brackets;
    std::vector<QUrl> m_links;
    std::vector<Range> m_ranges;
    int m_lastDelim = -1;
    size_t m_inactiveBelow = 0;
};

}  // namespace

QList<ProseRun> MarkdownInline::parse(const QString& text) {
    return parse(text, Options{});
}

QList<ProseRun> MarkdownInline::parse(const QString& text, Options options) {
    return Parser(text, options).run();
}

}  // namespace varnu
