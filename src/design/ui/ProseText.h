#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <QUrl>
#include <memory>

#include "design/MarkdownInline.h"
#include "design/Palette.h"

class QKeyEvent;
class QPainter;

namespace varnu {

// Server prose laid out for painting, selecting and following its links: the styled runs
// become one text with format ranges (never markup), wrapped at a width and kept until the
// width, the runs or the palette change. Line breaks stay as written.
class ProseText {
public:
    void set(const QList<ProseRun>& runs, qreal points, Role role);
    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    // The height at `width`, laid out once per width (kept after the layout is let go).
    int height(int width);
    // A quick guess of the height at `width` from the text's length, without laying it out.
    int estimatedHeight(int width) const;
    // Lays the text out at `width` unless it is already; drawing and hit tests need it.
    void prepare(int width);
    // Lets the layout go (a row far from view); its height at the width stays known.
    void dropLayout() { m_layout.reset(); }
    bool isLaidOut() const { return m_layout != nullptr; }
    // Draws the text at `origin`, with the characters [selStart, selEnd) selected.
    void draw(QPainter& painter, const QPointF& origin, int selStart = 0, int selEnd = 0) const;
    // The position nearest to a point of the text (clamped to its first and last line).
    int positionAt(const QPointF& local) const;
    // The link under a point of the text; empty when none.
    QUrl linkAt(const QPointF& local) const;
    // Each link with its text and where its first line shows (needs the layout).
    struct LinkSpan {
        QUrl url;
        QString text;
        QRectF rect;
    };
    QList<LinkSpan> links() const;
    // The text of [start, end) as written: line breaks kept, none where a line only wrapped.
    QString copied(int start, int end) const;
    // One step of a cursor: a character left or right, the start or the end of its line.
    enum class Step { left, right, home, end };
    int step(int position, Step step) const;

private:
    struct Link {
        int start;
        int length;
        QUrl url;
    };
    QString m_text;
    QList<QTextLayout::FormatRange> m_formats;
    QList<Link> m_links;
    QFont m_font;
    std::unique_ptr<QTextLayout> m_layout;
    int m_width = -1;
    int m_height = 0;
};

// What the mouse and the keyboard do to a selectable prose text: a press starts a selection
// (with Shift it extends the one there is), a drag extends it, a double click selects a word;
// Shift with the arrows, Home and End extends it from the keyboard, Ctrl+A selects all and
// Ctrl+C copies. A link opens only when the press and the release were both on it, without a
// drag between.
class ProseSelection {
public:
    int start() const { return std::min(m_anchor, m_cursor); }
    int end() const { return std::max(m_anchor, m_cursor); }
    bool isEmpty() const { return m_anchor == m_cursor; }
    void clear() { m_anchor = m_cursor = 0; }
    void selectAll(const ProseText& text);
    QString selectedText(const ProseText& text) const { return text.copied(start(), end()); }

    void press(const ProseText& text, const QPointF& local, bool extend);
    void doubleClick(const ProseText& text, const QPointF& local);
    // Answers whether the selection changed.
    bool move(const ProseText& text, const QPointF& local);
    // The link to open, when the press and the release were on the same link without a drag.
    QUrl release(const ProseText& text, const QPointF& local);
    // Answers whether the key was one of the selection's.
    bool key(const ProseText& text, QKeyEvent* event);

private:
    int m_anchor = 0;
    int m_cursor = 0;
    bool m_selecting = false;
    QUrl m_pressedLink;
    QPointF m_pressedAt;
};

}  // namespace varnu
