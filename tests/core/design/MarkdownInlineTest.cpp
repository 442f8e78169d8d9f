#include <gtest/gtest.h>

#include <ctime>

#include "design/MarkdownInline.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {
namespace {

// Runs as "text" with markers: *strong*, _em_, ~strike~, `code`, <link>.
QString describe(const QList<ProseRun>& runs) {
    QStringList out;
    for (const ProseRun& r : runs) {
        QString s = "'" + r.text + "'";
        if (r.strong)
            s += "*";
        if (r.emphasis)
            s += "_";
        if (r.strike)
            s += "~";
        if (r.code)
            s += "`";
        if (!r.link.isEmpty())
            s += "<" + QString::fromLatin1(r.link.toEncoded()) + ">";
        out << s;
    }
    return out.join(' ');
}

TEST(MarkdownInline, Runs) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain  text\n  kept", "'plain  text\n  kept'"},
        {"**bold** and *it* and __b__ _i_", "'bold'* ' and ' 'it'_ ' and ' 'b'* ' ' 'i'_"},
        {"***both***", "'both'*_"},
        {"*a **b** c*", "'a '_ 'b'*_ ' c'_"},
        {"~~gone~~ ~one~ ~~~no~~~", "'gone'~ ' ' 'one'~ ' ~~~no~~~'"},
        {"~~half~", "'~~half~'"},
        {"snake_case_name and 2*3*4", "'snake_case_name and 2' '3'_ '4'"},
        {"* not em *", "'* not em *'"},
        {"*foo**", "'foo'_ '*'"},
        {"**unclosed", "'**unclosed'"},
        {"`code *x*` and ``a ` b``", "'code *x*'` ' and ' 'a ` b'`"},
        {"` padded `", "'padded'`"},
        {"`unclosed *em*", "'`unclosed ' 'em'_"},
        {"\\*lit\\* \\` \\[x](y)", "'*lit* ` [x](y)'"},
        {"[docs](https://example.com/a?b=1) end", "'docs'<https://example.com/a?b=1> ' end'"},
        {"[t](<http://example.com/a b> \"title\")", "'t'<http://example.com/a%20b>"},
        {"**[b](http://a.example)**", "'b'*<http://a.example>"},
        {"[a *b*](https://x.example/(p))",
         "'a '<https://x.example/(p)> 'b'_<https://x.example/(p)>"},
        {"<https://example.com/x> <mailto:a@b.c> <me@example.com>",
         "'https://example.com/x'<https://example.com/x> ' mailto:a@b.c me@example.com'"},
        // Only http and https targets are links; the text stays.
        {"[run](file:///etc/passwd) [x](javascript:alert(1)) [rel](docs/a.md) [m](mailto:a@b)",
         "'run x rel m'"},
        {"[x](HTTPS://EXAMPLE.COM)", "'x'<https://example.com>"},
        {"[x](http:///nohost)", "'x'"},
        {"![alt](https://example.com/i.png)", "'alt'"},
        {"[outer [inner](https://a.example)](https://b.example)",
         "'[outer ' 'inner'<https://a.example> '](https://b.example)'"},
        {"[not a link] (https://a.example)", "'[not a link] (https://a.example)'"},
        {"[x](https://a.example \"unclosed)", "'[x](https://a.example \"unclosed)'"},
        // Markup of other languages is text, never interpreted.
        {"<b>bold</b> <img src=x onerror=alert(1)> &amp; <a href=\"javascript:x\">y</a>",
         "'<b>bold</b> <img src=x onerror=alert(1)> &amp; <a href=\"javascript:x\">y</a>'"},
        {"# head\n- item\n> quote", "'# head\n- item\n> quote'"},
        {"*a\nb*", "'a\nb'_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(MarkdownInline::parse(QString::fromUtf8(c.in))).toStdString(), c.out)
            << c.in;
    // Without strikethrough, tildes are text.
    EXPECT_EQ(describe(MarkdownInline::parse("~~x~~", {.strikethrough = false})), "'~~x~~'");
}

TEST(MarkdownInline, MarksAreFoundWhereverTheyFall) {
    // Plain stretches are skipped in blocks of several characters: a mark must be found at
    // every offset, also right after a character that only looks like one ("^"), and at the
    // very end of the text.
    for (int before = 0; before < 20; ++before) {
        for (const QString& filler : {QString("a"), QString("^"), QString("\u00e9")}) {
            const QString lead = filler.repeated(before);
            for (int after = 0; after < 10; ++after) {
                const QString tail = QString("c").repeated(after);
                const QString in = lead + "*b*" + tail;
                QString want = (lead.isEmpty() ? "" : "'" + lead + "' ") + "'b'_";
                if (!tail.isEmpty())
                    want += " '" + tail + "'";
                EXPECT_EQ(describe(MarkdownInline::parse(in)), want) << in.toStdString();
            }
            const QString last = lead + "\\";
            EXPECT_EQ(describe(MarkdownInline::parse(last + "*")), "'" + last.chopped(1) + "*'")
                << before;
            EXPECT_EQ(describe(MarkdownInline::parse(lead + "<https://a.example>")),
                      (lead.isEmpty() ? "" : "'" + lead + "' ") +
                          "'https://a.example'<https://a.example>")
                << before;
        }
    }
}

// A target is a link exactly when the URL made of it opens in a browser, whether the parser
// made that URL or recognised the usual form without one; and the URL a run carries is that
// one.
TEST(MarkdownInline, LinkTargetsAreLinksExactlyWhenTheirUrlOpens) {
    const QString targets[] = {
        "https://example.com",
        "HTTPS://Example.COM/a?b=1#c",
        "http://a-b.example/path/",
        "https://localhost",
        "https://-a.example",
        "https://a-.example",
        "https://a..example",
        "https://example.com.",
        "https://1.2.3.4/x",
        "https://999.1.1.1",
        "https://123",
        "https://a.example:8080/x",
        "https://a.example:port",
        "https://user@a.example",
        "https://ex\u00e4mple.com/a",
        "https://",
        "https:///path",
        "https://x_y.example",
        "https://" + QString(64, 'a') + ".example",
        "https://" + QString(63, 'a') + ".example",
        "https://a.example/%zz%20/\u00e9?q=\u00fc",
        "ftp://a.example",
        "httpx://a.example",
        "mailto:ada@a.example",
        "relative/path",
    };
    for (const QString& target : targets) {
        const QUrl url(target, QUrl::TolerantMode);
        const QUrl expected = ExternalLinks::isOpenable(url) ? url : QUrl();
        for (const QString& text : {"[x](" + target + ")", "<" + target + ">"}) {
            const QList<ProseRun> runs = MarkdownInline::parse(text);
            ASSERT_FALSE(runs.isEmpty()) << text.toStdString();
            EXPECT_EQ(runs.front().link, expected) << text.toStdString();
        }
    }
    // Two targets written apart that are one place make one run, as one link.
    EXPECT_EQ(describe(MarkdownInline::parse("[a](HTTPS://x.example)[b](https://x.example)")),
              "'ab'<https://x.example>");
}

// This thread's own processor time: a busy machine that leaves the thread waiting for a core
// stretches the wall clock, not this.
double parseCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

TEST(MarkdownInline, PathologicalInputStaysFast) {
    const QString inputs[] = {
        QString("*a ").repeated(20000) + QString("b* ").repeated(20000),
        QString("a_ ").repeated(40000),
        QString("[").repeated(50000) + QString("](x)").repeated(10),
        QString("[a](<").repeated(20000),
        QString("`").repeated(2000) + QString(" ` `` ").repeated(5000),
        QString("[x](http://a.example/").repeated(5000),
        QString("<a:").repeated(30000),
        QString("**_~").repeated(30000),
        QString("![").repeated(30000) + QString("](https://a.example)").repeated(30000),
    };
    for (const QString& in : inputs) {
        const double before = parseCpuMs();
        const QList<ProseRun> runs = MarkdownInline::parse(in);
        EXPECT_LT(parseCpuMs() - before, 2000) << in.left(20).toStdString();
        qsizetype chars = 0;
        for (const ProseRun& r : runs)
            chars += r.text.size();
        EXPECT_LE(chars, in.size());
    }
}

}  // namespace
}  // namespace varnu
