#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <vector>

namespace varnu {

// One styled piece of prose.
struct ProseRun {
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    QUrl link;  // set only for http and https targets
    bool strike = false;
    bool operator==(const ProseRun&) const = default;
};

// The same runs as places in the parsed text, for a caller that copies a run's text only
// where it uses it: `length` units of the text from `from`, or, for a run gathered from
// pieces that do not touch (an escape, used delimiters between them), `joined` into
// ProseSpans::joined.
struct ProseSpan {
    qsizetype from = 0;
    qsizetype length = 0;
    int joined = -1;
    int link = -1;  // into ProseSpans::links
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strike = false;
};

struct ProseSpans {
    std::vector<ProseSpan> spans;
    std::vector<QString> joined;
    // Link targets as written, http and https only: a URL is made only for a link drawn.
    std::vector<QString> links;

    QUrl url(int link) const { return QUrl(links[size_t(link)], QUrl::TolerantMode); }

    // The span's text; `source` is the text that was parsed.
    QStringView text(QStringView source, const ProseSpan& span) const {
        return span.joined >= 0 ? QStringView(joined[size_t(span.joined)])
                                : source.sliced(span.from, span.length);
    }
};

// The one inline Markdown parser of the app: emphasis, strong emphasis, strikethrough, code
// spans, links and autolinks, nothing else. Spaces and line breaks stay exactly as written;
// everything else (headings, lists, raw HTML, entities) is plain text. A link keeps its
// target only for http and https; any other target, a relative one included, leaves its
// text without a link. Runs are plain values, never rich text that a widget would interpret.
// Linear in the text: delimiters are matched on stacks, never by searching ahead.
struct MarkdownInline {
    struct Options {
        bool strikethrough = true;  // "~~gone~~" and "~gone~"
    };
    static QList<ProseRun> parse(const QString& text);
    static QList<ProseRun> parse(const QString& text, Options options);
    // The runs `parse` answers, as places in `text`.
    static ProseSpans spans(const QString& text);
    static ProseSpans spans(const QString& text, Options options);
};

}  // namespace varnu
