#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QSet>
#include <vector>

#include "features/diff/DiffEntry.h"

namespace varnu {

// The changed files of a diff, one row each, drawn in one scrolling surface: a header line
// per file (chevron, status word, path, counts) and, while it is open, the file's lines in
// a bordered monospaced box that scrolls sideways on its own, or the sentence that says why
// there is nothing to read. Only what is on screen is drawn, so a diff of thousands of lines
// lays out and scrolls at the cost of a page.
class DiffListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit DiffListView(QWidget* parent = nullptr);

    void setContent(const std::vector<DiffEntry>& entries, const QSet<QString>& expanded,
                    bool truncated, const std::vector<DiffLine>& orphanLines);
    int contentHeight() const { return m_height; }
    // Where a file's header sits in content coordinates (for tests); -1 when not listed.
    int headerTop(const QString& path) const;

Q_SIGNALS:
    void toggled(const QString& path);
    void copied(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Item {
        enum class Kind { header, lines, note, orphans, truncation };
        Kind kind;
        int entry = -1;
        int top = 0;
        int height = 0;
        int shown = 0;   // lines: how many are drawn
        int hidden = 0;  // lines: how many are counted only
        QString text;    // note: its sentence
    };

    void relayout();
    const Item* itemAt(int contentY) const;
    QRect boxRect(const Item& item) const;  // the lines' box, in content coordinates
    int maxLineWidth(int entry);
    void paintHeader(QPainter& p, const Item& item, int y);
    void paintLines(QPainter& p, const Item& item, int y, const QRect& clip);
    int noteHeight(const QString& text, int width) const;

    std::vector<DiffEntry> m_entries;
    QSet<QString> m_expanded;
    bool m_truncated = false;
    std::vector<DiffLine> m_orphans;
    std::vector<Item> m_items;
    QHash<int, int> m_hOffset;    // per file: how far its box is scrolled sideways
    QHash<int, int> m_lineWidth;  // per file: its widest shown line
    int m_height = 0;
    int m_hoverEntry = -1;
    int m_lineHeight = 0;
};

}  // namespace varnu
