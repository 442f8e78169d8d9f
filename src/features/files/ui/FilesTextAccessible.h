#pragma once

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

namespace varnu {

class FilesTextArea;

// What a screen reader reads of the preview: read-only multi-line text with a caret and one
// selection. Every answer reads the area's text and line index directly, so a large preview
// costs nothing until a reader asks, and then only the range it asks for: a line comes
// straight from the index, and a character, word or sentence is looked for in the one line
// that holds the offset. Once the view is being destroyed every answer is empty.
class FilesTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit FilesTextAccessible(FilesTextArea* area);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    FilesTextArea* area() const;
    // A line with its break, and where it starts and ends.
    QString lineText(qsizetype line, int* startOffset, int* endOffset) const;
    // The character, word or sentence holding `offset` (0 to the text's length), found in the
    // line that holds it, with the text's offsets of its start and end.
    QString itemAt(qsizetype offset, QTextBoundaryFinder::BoundaryType type, int* startOffset,
                   int* endOffset) const;
    // The line or item before (`step` -1) or after (1) the one holding `offset`.
    QString textBeside(int offset, QAccessible::TextBoundaryType boundary, int step,
                       int* startOffset, int* endOffset) const;
};

}  // namespace varnu
