#pragma once

#include <QAbstractScrollArea>
#include <QTextLayout>
#include <memory>
#include <unordered_map>

#include "features/files/FilesTextLines.h"

namespace varnu {

// A previewed file's text: read-only and selectable, in a fixed-pitch font, never wrapped,
// numbered in a gutter on its left. Only the lines in view are laid out and painted, so a
// long text opens and scrolls in the time one screenful takes.
class FilesTextArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit FilesTextArea(QWidget* parent = nullptr);
    ~FilesTextArea() override;

    // Shows `text` from its top left with nothing selected. The same text again changes
    // nothing: the selection and scroll position stay.
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    const FilesTextLines& lines() const { return m_lines; }

    // The selection runs between the anchor and the caret, in either order; empty when they
    // meet. Offsets are UTF-16 code units into `text()`.
    qsizetype anchor() const { return m_anchor; }
    qsizetype caret() const { return m_caret; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_caret); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_caret); }
    bool hasSelection() const { return m_anchor != m_caret; }
    QString selectedText() const;
    // Selects from `anchor` to `caret` (clamped to the text) and scrolls the caret into view.
    void select(qsizetype anchor, qsizetype caret);
    void selectAll();
    void copy() const;

    int gutterWidth() const;
    int lineHeight() const { return m_lineHeight; }
    // The caret position nearest a point of the viewport.
    qsizetype offsetAt(QPoint viewportPoint) const;
    // The caret's rectangle for `offset`, in viewport coordinates.
    QRect caretRect(qsizetype offset) const;
    // Scrolls so the caret position `offset` is in view, with the inset around it.
    void ensureVisible(qsizetype offset);

    static constexpr int kInset = 8;
    // The most pieces of lines one paint lays out, beyond one for each line in view.
    static constexpr int kPiecesPerPaint = 64;

    // For tests and benchmarks: pieces laid out since the text was set, and by the last paint.
    qsizetype piecesLaidOut() const { return m_piecesLaidOut; }
    int piecesLastPaint() const { return m_piecesLastPaint; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Gutter;
    struct Piece;
    struct Row;
    enum class Step {
        previousChar,
        nextChar,
        previousWord,
        nextWord,
        lineUp,
        lineDown,
        pageUp,
        pageDown,
        lineStart,
        lineEnd,
        textStart,
        textEnd
    };

    Row& rowOf(qsizetype line) const;
    void layOutNext(Row& row) const;
    // The piece holding a column (the last for the line's end), or a line-relative x; laid
    // out on demand.
    size_t pieceAtColumn(Row& row, qsizetype column) const;
    // With a budget, spends one for each piece it lays out and answers kOutOfBudget when
    // the budget ends before the piece is reached.
    size_t pieceAtX(Row& row, qreal x, int* budget = nullptr) const;
    static constexpr size_t kOutOfBudget = size_t(-1);
    qsizetype columnAtX(qsizetype line, qreal x) const;
    qreal xOfColumn(qsizetype line, qsizetype column) const;
    qsizetype nextPosition(qsizetype line, qsizetype column, QTextLayout::CursorMode mode) const;
    qsizetype previousPosition(qsizetype line, qsizetype column,
                               QTextLayout::CursorMode mode) const;
    qsizetype lineAtY(int viewportY) const;
    int lineTop(qsizetype line) const;
    qsizetype stepped(Step step) const;
    void moveCaret(qsizetype to, bool keepAnchor);
    void updateScrollBars();
    void fitGutter();
    void paintGutter(QPainter& p, const QRect& area);
    void selectionMoved(bool caretMoved);
    // Offers a selection the person has finished making as the primary selection, for a
    // middle-click paste elsewhere; an empty one, or a system without one, leaves it alone.
    void publishPrimarySelection() const;

    QString m_text;
    FilesTextLines m_lines;
    // Laid-out lines near the view, dropped wholesale when the cache outgrows a few screens.
    mutable std::unordered_map<qsizetype, std::unique_ptr<Row>> m_rows;
    // The widest line known: estimated from the line index, widened as lines are laid out.
    mutable qreal m_widest = 0;
    mutable qsizetype m_piecesLaidOut = 0;
    int m_piecesLastPaint = 0;
    qsizetype m_anchor = 0;
    qsizetype m_caret = 0;
    // The x the caret keeps while it moves up and down, or negative when unset.
    qreal m_goalX = -1;
    bool m_dragging = false;
    QFont m_font;
    QFont m_gutterFont;
    qreal m_advance = 0;
    qreal m_digitWidth = 0;
    int m_lineHeight = 0;
    QTextOption m_option;
    Gutter* m_gutter;
};

// Gives every FilesTextArea its accessible face. The face (FilesTextAccessible) reads the area,
// so it is declared above it and defined there; the area's constructor calls this, and only the
// first call installs anything.
void installFilesTextAccessible();

}  // namespace varnu
