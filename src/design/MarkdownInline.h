#pragma once

#include <QList>
#include <QString>
#include <QUrl>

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
};

}  // namespace varnu
