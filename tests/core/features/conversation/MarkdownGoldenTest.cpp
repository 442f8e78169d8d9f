// The Markdown parsers' whole output, blocks and runs, pinned for a varied set of texts: the
// recorded session's prose, tricky hand-written lines and seeded random mixes of Markdown
// punctuation. Any change of behaviour, however small, shows up as the first differing text.
//
// The fixture holds its inputs, so it does not move when the recording does. To rewrite it on
// purpose (after a deliberate change of behaviour):
//   VARNU_WRITE_MARKDOWN_GOLDEN=1 varnu_core_tests --gtest_filter='MarkdownGolden.*'
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <random>

#include "design/MarkdownInline.h"
#include "features/conversation/MarkdownLite.h"
#include "support/SourcePaths.h"

namespace varnu {
namespace {

// Both the rewriting and the comparing side take the path from here, so they cannot drift apart.
QString goldenPath() {
    return test::fixturePath(QStringLiteral("markdown/golden.txt"));
}

// Printable ASCII stays; everything else is escaped by UTF-16 unit, so lone surrogates and
// line breaks survive a line-based file.
QString escaped(QStringView s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u >= 0x20 && u < 0x7f)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QChar(u'0'));
    }
    return out;
}

// Inverse of escaped(): one pass from left to right, in which each escape is consumed whole, so
// the second of two backslashes is never taken for the start of another escape.
QString unescaped(QStringView s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as a character.
        if (s[i] != u'\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const QChar next = s[++i];
        if (next == u'n') {
            out += u'\n';
        } else if (next == u'u' && i + 4 < s.size()) {
            out += QChar(char16_t(s.mid(i + 1, 4).toUInt(nullptr, 16)));
            i += 4;
        } else {
            out += next;
        }
    }
    return out;
}

// Renders each inline run as its escaped text in brackets, followed by its marks in a fixed order:
// * strong, _ emphasis, ~ strike, ` code, then the link in angle brackets. A strong and emphasised
// "a" reads [a]*_. The brackets show where one run ends and the next begins, so a change that
// merely splits or joins runs is visible too.
QString runs(const QString& text, MarkdownInline::Options options = {}) {
    QStringList out;
    for (const ProseRun& r : MarkdownInline::parse(text, options)) {
        QString s = "[" + escaped(r.text) + "]";
        if (r.strong)
            s += "*";
        if (r.emphasis)
            s += "_";
        if (r.strike)
            s += "~";
        if (r.code)
            s += "`";
        // The encoded form of a URL is plain ASCII, so reading it as Latin-1 loses nothing.
        if (!r.link.isEmpty())
            s += "<" + escaped(QString::fromLatin1(r.link.toEncoded())) + ">";
        out << s;
    }
    return out.join(u' ');
}

// One line per block and per piece of inline text in it; inline text shows both its source
// and its runs.
QStringList dump(const QString& source, bool wholeInline) {
    QStringList out;
    // Writes one line for a stretch of inline text: the tag, the source text, then its runs. Where
    // the runs are just the text itself, =>= stands in for them, which keeps the fixture short. A
    // text cut into two plain runs does not count as plain, because it prints two pairs of
    // brackets.
    const auto piece = [&](const char* tag, const QString& text) {
        const QString r = runs(text);
        // A piece without markup reads as one plain run of its text.
        const bool plain = r == "[" + escaped(text) + "]";
        out << QString::fromLatin1(tag) + " " + escaped(text) + (plain ? " =>=" : " => " + r);
    };
    using Kind = MarkdownLite::Block::Kind;
    for (const MarkdownLite::Block& b : MarkdownLite::blocks(source)) {
        switch (b.kind) {
            case Kind::code:
                // Code is printed as it stands and not passed to the inline parser, since markup
                // characters inside it are content.
                out << "code " + escaped(b.lang) + " | " + escaped(b.text);
                break;
            case Kind::heading:
                // The byte array made by toLatin1() lives until the end of this full expression,
                // so the pointer from constData() stays valid for the whole call to piece.
                piece(QStringLiteral("heading%1").arg(b.level).toLatin1().constData(), b.text);
                break;
            case Kind::list:
                out << (b.ordered ? "ordered" : "unordered");
                for (const QString& item : b.items)
                    piece("  item", item);
                break;
            case Kind::quote:
                piece("quote", b.text);
                break;
            case Kind::table:
                out << "table";
                for (const QString& cell : b.head)
                    piece("  head", cell);
                for (const QStringList& row : b.rows) {
                    // This line marks the start of a row even if no cell follows, so an empty row
                    // differs from a row that is not there.
                    out << "  row";
                    for (const QString& cell : row)
                        piece("    cell", cell);
                }
                break;
            case Kind::para:
                piece("para", b.text);
                break;
            case Kind::rule:
                out << "rule";
                break;
        }
        // Fields a kind does not use stay empty: a stray value would reach the views.
        if (b.kind != Kind::code && !b.lang.isEmpty())
            out << "  stray lang";
        // These three kinds keep their content in items, in head and rows, or have none. The
        // remaining kinds print their text above, where a wrong value would already show.
        if (b.kind == Kind::list || b.kind == Kind::table || b.kind == Kind::rule)
            if (!b.text.isEmpty())
                out << "  stray text";
    }
    // Runs the inline parser over the raw source as well, block markers and line breaks included,
    // so it meets input that the block parser would have split up first. The second line repeats
    // this with strikethrough turned off and shrinks to =>= when the option makes no difference.
    if (wholeInline) {
        const QString all = runs(source);
        const QString noStrike = runs(source, {.strikethrough = false});
        out << "inline => " + all;
        out << "inline without strikethrough =>" + (noStrike == all ? "=" : " " + noStrike);
    }
    return out;
}

// A text and how it is dumped. wholeInline decides between the "in " and "in-blocks " prefix in
// the fixture, which is how the reading side learns which of the two dumps to make.
struct Case {
    QString source;
    bool wholeInline = true;
};

// Only for rewriting the fixture: the texts it pins.
std::vector<Case> inputs() {
    std::vector<Case> out;
    QFile rec(test::sourcePath(QStringLiteral("tools/devserver/fixtures/transcript.json")));
    // A recording that cannot be opened adds no texts and is not an error here; the remaining
    // inputs are still produced.
    if (rec.open(QIODevice::ReadOnly)) {
        QStringList seen;
        for (const QJsonValue v : QJsonDocument::fromJson(rec.readAll()).array()) {
            const QJsonObject o = v.toObject();
            const QString text = o.value("text").toString();
            // Only assistant messages with text are taken, and a repeated text is kept once, at
            // its first place.
            if (o.value("role").toString() == u"assistant" && !text.isEmpty() &&
                !seen.contains(text)) {
                seen << text;
                out.push_back({text, false});
            }
        }
    }
    const char* const hand[] = {
        "",
        "  \n\t\n",
        "a\r\nb\r\n\r\n- c\r",
        "a\rb\r\r\n\r\n",
        "```python\n  x = 1  \n\ny\n```",
        "~~~\n```\nin\n~~~",
        "```\ncode\n```end\nafter",
        "````\nx",
        "``` js title\nx",
        "```c++\nnever closed\n\n# still code",
        " \t``` a-b+c_d\u00e9 \n x\n   ```",
        "~~~ ~~~\nx\n~~~",
        "---\n***\n___\n- - -\n* * *\n-_-\n--\n  ---  ",
        "Title\n---\nTitle\n===",
        "# A\n###### A\n####### A\n#A\n ## A\n#\t\tA\n#\u00a0A\n#\u2003A",
        "## A ##\n##    A",
        "a | b\n---|---\nc | d\nafter",
        "| a | b |\n|:---|---:|\n|\n| x \\| y |",
        "a | b\n--|--",
        "# h | x\n---|---",
        "- a | b\n---|---",
        "a|b\n---|---\n\nc",
        "a|b\n:---:\n|x|\n  \n|y",
        "a|b\n| --- | --- |\n\u00a0| *x* | `y|z` |",
        "- a\n* b\n+ c",
        "1. a\n2) b\n3.x\n\u0663. y",
        "- a\n1. b\n  2. c\n- d\n\n- e\n  more\n\tmore\n more",
        "-a\n1.5 million\n- \n-\n1.\n1. ",
        "> a\n> b\n>a\n>  b\n> > c\n  >\td\n>",
        "> a\nb",
        "a\n- x",
        "a\n> x",
        "a\n1. x",
        "a\n# x",
        "a\n```\nx\n```",
        "a\n***",
        "a\nb | c\n---|---",
        "a\n  # x\n#b",
        "\u0663. x\n\u00a0\u2003\n",
        "\u2028\n\u2029x\n\u0085\n\u000b\n\u000c",
        "plain  text\n  kept",
        "**bold** and *it* and __b__ _i_",
        "***both*** **_mixed_** _**m**_ ****four**** *****five*****",
        "*a **b** c* **a *b* c** *a*b*c* a**b**c",
        "~~gone~~ ~one~ ~~~no~~~ ~~half~ ~a~~ a~~b~~c",
        "snake_case_name and 2*3*4 _a_b_ __a__b a__b__",
        "* not em * ** not strong ** _ x _",
        "*foo** **foo* *foo*** ***foo* ***foo** __foo_ _foo__",
        "**unclosed *open _open ~open",
        "`code *x*` and ``a ` b`` ``` `` ``` ` `` `",
        "` padded ` `  two  ` `   ` ` ` `a `b``",
        "`unclosed *em* ``two ` one`",
        "\\*lit\\* \\` \\[x](y) \\\\ \\a \\\n \\",
        "[docs](https://example.com/a?b=1) end",
        "[t](<http://example.com/a b> \"title\") [u](<http://x.example> 'single') "
        "[v](http://x.example (paren))",
        "**[b](http://a.example)** *[i](http://a.example)* [*e*](http://a.example)",
        "[a *b*](https://x.example/(p)) [a](https://x.example/((p))) [a](https://x.example/(p)",
        "<https://example.com/x> <mailto:a@b.c> <me@example.com> <a@> <@b> <a b@c> <x:y>",
        "<HTTP://EXAMPLE.COM/Q?a=1&b=2> <https://> <ab:> <a+b.c-d:x> <1a:b>",
        "[run](file:///etc/passwd) [x](javascript:alert(1)) [rel](docs/a.md) [m](mailto:a@b)",
        "[x](HTTPS://EXAMPLE.COM) [x](http:///nohost) [x](//a.example) "
        "[x](https://a.example:99/p#f)",
        "![alt](https://example.com/i.png) ![*a*](x) ![[a](https://a.example)](https://b.example)",
        "[outer [inner](https://a.example)](https://b.example)",
        "[a [b] c](https://a.example) [a]b](https://a.example) [[a]](https://a.example)",
        "[not a link] (https://a.example) [x]( https://a.example ) [x](\nhttps://a.example\n)",
        "[x](https://a.example \"unclosed) [x](https://a.example\"t\") [x](<a\nb>)",
        "[x](https://a.example/\\(x\\)) [x](<https://a.example/\\>>) [x](https://a.\u00e9xample)",
        "[x](https://a.example/ \"a\\\"b\") [x](https://a.example/ 't' ) [x](https://a b)",
        "<b>bold</b> <img src=x onerror=alert(1)> &amp; <a href=\"javascript:x\">y</a>",
        "# head\n- item\n> quote",
        "*a\nb* **a\n\nb** `a\nb` [a\nb](https://a.example)",
        "*\u00e9* _\u00e9_ \u00e9_a_\u00e9 \u00e9*a*\u00e9 \u201c*a*\u201d _\u201ca\u201d_ "
        "\u00a0*a*\u00a0 "
        "\u2003_a_\u2003",
        "*(a)* _(a)_ a*(b)* a_(b)_ (*a*) (_a_) *$a$* _$a$_ **a**. __a__.",
        "\U0001F600*a*\U0001F600 \U0001F600_a_\U0001F600 \x02*a*\x03",
        "~a~ ~~a~~ ~~~a~~~ ~ a ~ ~~a ~~ a~b~c",
        "x | y\n---|---\n`a | b` | [c](https://a.example/|)",
    };
    // Lone surrogates cannot be written in a literal: \x02 and \x03 stand for them.
    const auto decoded = [](const char* s) {
        // The replacement comes after the decoding because surrogates encoded as UTF-8 are
        // invalid, and the decoder would turn them into replacement characters.
        return QString::fromUtf8(s).replace(u'\x02', QChar(0xd800)).replace(u'\x03', QChar(0xdc00));
    };
    for (const char* s : hand)
        out.push_back({decoded(s)});
    // Link destinations that end just inside the scan limit and just past it.
    for (const int n : {2027, 2028, 2029}) {
        // The address before the repeated letter has 18 characters, so the destinations are 2045,
        // 2046 and 2047 characters long, each tried both as a bracketed link and as an autolink.
        out.push_back({"[x](https://a.example/" + QString(n, u'p') + ")", false});
        out.push_back({"<https://a.example/" + QString(n, u'p') + ">", false});
    }
    // Seeded mixes of everything the scanners look at; mt19937 is the same everywhere.
    const char* const tokens[] = {
        "*",
        "**",
        "_",
        "__",
        "~",
        "~~",
        "`",
        "``",
        "[",
        "]",
        "(",
        ")",
        "<",
        ">",
        "!",
        "\\",
        "|",
        "-",
        "#",
        " ",
        " ",
        "\n",
        "\n",
        "\t",
        "a",
        "bc",
        "1",
        ".",
        ":",
        "@",
        "\"",
        "'",
        "\r\n",
        "\r",
        "```",
        "~~~",
        "> ",
        "- ",
        "1. ",
        "2) ",
        "# ",
        "## ",
        "---",
        "|---",
        "---|",
        "***",
        "http:",
        "https:",
        "//",
        "x.example",
        "\u00a0",
        "\u00e9",
        "\u0663",
        "\u2003",
        "\u2028",
        "\U0001F600",
        "\x02",
        "mailto:",
        "](",
        "](https://a.example)",
        "<https://b.example>",
        "a@b.c",
        "\\*",
        "\\`",
    };
    std::mt19937 random(20261214);
    // Takes the engine's output modulo n instead of using a standard distribution, whose results
    // may differ between library implementations even for the same seed.
    const auto pick = [&](size_t n) { return size_t(random() % n); };
    for (int k = 0; k < 300; ++k) {
        // The first 294 texts have 0 to 39 tokens, the last six 200 to 399. Every draw advances
        // the one shared engine, so adding a draw or changing the token list alters all the texts
        // that follow.
        const size_t length = k < 294 ? pick(40) : 200 + pick(200);
        QString s;
        // Space and line feed are listed twice among the tokens, so each is drawn about twice as
        // often as a token listed once.
        for (size_t t = 0; t < length; ++t)
            s += decoded(tokens[pick(std::size(tokens))]);
        out.push_back({s});
    }
    return out;
}

// ASSERT_TRUE leaves the enclosing function with a bare return, so this has to return void.
// Leaving the function also closes the file, which flushes it before the test opens it again for
// reading.
void write() {
    QFile file(goldenPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString text;
    for (const Case& c : inputs()) {
        // A record is one input line followed by its "out " lines; the next input line ends it.
        text += (c.wholeInline ? "in " : "in-blocks ") + escaped(c.source) + "\n";
        for (const QString& line : dump(c.source, c.wholeInline))
            text += "out " + line + "\n";
    }
    // Tags are ASCII and the rest has gone through escaped(), so the conversion to Latin-1 drops
    // nothing.
    file.write(text.toLatin1());
}

TEST(MarkdownGolden, OutputUnchanged) {
    // After a rewrite the test goes on as usual and compares against the file just written, which
    // also checks that escaping and unescaping undo each other.
    if (qEnvironmentVariableIsSet("VARNU_WRITE_MARKDOWN_GOLDEN"))
        write();
    QFile file(goldenPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << goldenPath().toStdString();
    const QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    int texts = 0;
    // No step in the loop header: the body moves i past each record itself.
    for (qsizetype i = 0; i < lines.size();) {
        const QString& head = lines[i];
        // The final line break leaves an empty last element. The record of an empty text is not
        // skipped here, since its line still holds the prefix "in ".
        if (head.isEmpty()) {
            ++i;
            continue;
        }
        // The space belongs to the prefix: "in-blocks " has a hyphen in that place and so does not
        // match.
        const bool whole = head.startsWith(u"in ");
        ASSERT_TRUE(whole || head.startsWith(u"in-blocks ")) << "line " << i + 1;
        // Cuts after the first space only, so spaces that begin the text itself are kept.
        const QString source = unescaped(QStringView(head).mid(head.indexOf(u' ') + 1));
        QStringList expected;
        for (++i; i < lines.size() && lines[i].startsWith(u"out "); ++i)
            expected << lines[i].mid(4);
        const QStringList actual = dump(source, whole);
        ++texts;
        if (actual == expected)
            continue;
        qsizetype k = 0;
        while (k < actual.size() && k < expected.size() && actual[k] == expected[k])
            ++k;
        // A non-fatal failure, so the remaining texts are compared as well and one run lists all
        // that differ.
        ADD_FAILURE() << "text " << texts << ": " << head.left(200).toStdString()
                      << "\n first difference at output line " << k + 1 << "\n expected: "
                      << (k < expected.size() ? expected[k] : QString("(end)")).toStdString()
                      << "\n actual:   "
                      << (k < actual.size() ? actual[k] : QString("(end)")).toStdString();
    }
    // Keeps an empty or cut-off fixture from passing with little or nothing compared. The seeded
    // mixes and the long links alone make up 306 texts.
    EXPECT_GT(texts, 500);
}

}  // namespace
}  // namespace varnu
