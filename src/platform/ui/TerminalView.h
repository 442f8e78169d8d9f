#pragma once

#include <qcoro/qcorotask.h>
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <optional>
#include <utility>

#include "platform/TerminalEmulator.h"
#include "platform/ui/TerminalPrerender.h"
#include "platform/ui/TerminalRowPainter.h"

namespace varnu {

class Clock;

// Draws a TerminalEmulator it does not own and turns the person's keys, mouse and clipboard
// actions into terminal bytes: they leave through the emulator's `bytesOut`, where whoever
// owns the emulator picks them up. The view reports size changes in cells, copies, link clicks
// and the bell through signals; a program's clipboard request (OSC 52) leaves as a copy, and
// the clipboard is never read on a program's behalf. The
// emulator must outlive the view; scroll position and selection belong to the view alone.
class TerminalView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 6;          // between the widget edge and the cells
    static constexpr int kWheelLines = 3;       // lines per wheel notch
    static constexpr int kResizeSettleMs = 60;  // a resize burst settles this long
    static constexpr int kDefaultFontPoints = 12;
    // The scroll indicator shown while scrolled back: a slim thumb along the right edge.
    static constexpr int kIndicatorWidth = 3;
    static constexpr int kIndicatorInset = 2;
    static constexpr int kIndicatorMinLength = 12;
    static constexpr qreal kIndicatorOpacity = 0.35;

    // `clock` times the settling of resize bursts and the frames.
    TerminalView(TerminalEmulator& emulator, Clock& clock, QWidget* parent = nullptr);
    ~TerminalView() override;

    TerminalEmulator& emulator() { return m_emulator; }
    const TerminalEmulator& emulator() const { return m_emulator; }

    void setColors(const TerminalColors& colors);
    void setTerminalFont(const QFont& font);

    QSize cellSize() const { return {int(m_cellWidth), m_cellHeight}; }
    qreal cellWidth() const { return m_cellWidth; }  // exact: cells need not be whole pixels
    // Damage waits for the next frame (a burst is being coalesced).
    bool framePending() const { return m_frameTimer.isActive(); }
    // A frame of many rows is being drawn ahead, a band per turn, or waits to be shown.
    bool drawingAhead() const { return m_prerender.drawing() || m_prerender.ready(); }
    // Holds an image to draw frames ahead into: only while frames come, and never hidden.
    bool holdsFrameImage() const { return m_prerender.holdsImage(); }
    // A frame of at least this many rows is drawn ahead rather than in one paint.
    static constexpr int kDrawAheadRows = 8;
    int scrollOffset() const { return m_scrollOffset; }  // lines scrolled back into history
    void scrollBy(int lines);
    void scrollToBottom();

    bool hasSelection() const { return m_selection.has_value(); }
    QString selectedText() const;
    void selectAll();
    void clearSelection();
    // Emits `copyRequested` with the selection, when there is one.
    void copySelection();
    // Pastes the clipboard's text (bracketed when the program asked for it).
    void pasteFromClipboard();
    // Pastes the primary selection: the text last selected here or in another program.
    void pastePrimarySelection();
    void pasteText(const QString& text);
    // Forgets the scrollback and shows the live screen.
    void clearScrollback();

    // The http(s) link under a cell of the visible screen, if any.
    std::optional<QUrl> linkAt(int row, int col) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void sizeChanged(int cols, int rows);
    void copyRequested(const QString& text);
    void linkActivated(const QUrl& url);
    void bell();
    // The person asked for the terminal's menu at this point of the screen.
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Hidden, the view shows no frame: none is drawn ahead for it, nor an image kept.
    void hideEvent(QHideEvent*) override {
        dropDrawnAhead();
        m_prerender.release();
    }

private:
    struct Selection {
        qint64 anchor_line = 0;  // absolute lines: they survive history trimming
        int anchor_col = 0;
        qint64 head_line = 0;
        int head_col = 0;
    };

    void onDamaged();
    void scheduleFrame();
    void drawFrame();
    void drawBands();
    void dropDrawnAhead();
    // Repaints the whole view for a change of its own (scroll, selection, focus, colours): a
    // frame drawn ahead no longer shows it.
    void refresh();
    void paintViewRow(QPainter& p, int row);
    void applySize();
    void settleResize();
    static QCoro::Task<> settleAfter(QPointer<TerminalView> self, Clock* clock);
    void updateMetrics();
    QPoint cellAt(const QPointF& pos) const;  // (col, visible row), clamped
    int firstVisibleLine() const;
    qint64 absoluteLine(int visibleRow) const;
    int lineIndex(qint64 absolute) const;
    // The selected columns of a line, [first, second]; none when first > second.
    std::pair<int, int> selectedColumns(qint64 absLine) const;
    // Mouse events go to the program when it asked for them, unless Shift is held (which
    // keeps selecting) or the view shows the history.
    bool reportsMouse(Qt::KeyboardModifiers mods) const;
    bool reportMouse(TerminalMouseAction action, Qt::MouseButton button, const QPointF& pos,
                     Qt::KeyboardModifiers mods);
    void selectionFinished();
    void paintScrollIndicator(QPainter& p);

    TerminalEmulator& m_emulator;
    Clock* m_clock;
    QFont m_font;
    TerminalRowPainter m_rowPainter;
    qreal m_cellWidth = 8;
    int m_cellHeight = 16;
    int m_ascent = 12;
    int m_scrollOffset = 0;
    quint64 m_seenPushed = 0;
    std::optional<Selection> m_selection;
    bool m_selecting = false;
    QPoint m_pressCell;
    std::pair<qint64, int> m_pendingAnchor{0, 0};
    bool m_pressWithCtrl = false;
    Qt::MouseButtons m_reportedButtons;  // presses the program was told of
    QPoint m_lastReportedCell{-1, -1};
    int m_wheelRemainder = 0;  // eighths of a degree short of a whole notch
    QTimer m_frameTimer;       // the next frame, during a burst
    TerminalPrerender m_prerender;
    QTimer m_bandTimer;  // the next band of a frame drawn ahead
    std::chrono::milliseconds m_frameInterval{16};
    std::chrono::milliseconds m_lastFrame{0};  // on m_clock
    bool m_framed = false;                     // a frame was drawn
    std::chrono::milliseconds m_lastResize{0};
    bool m_settling = false;
    bool m_sized = false;  // has had a resize event
    bool m_needsFullPaint = true;
    int m_dirtyFirst = 1;
    int m_dirtyLast = 0;
};

}  // namespace varnu
