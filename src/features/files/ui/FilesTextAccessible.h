#pragma once

#include <QAccessibleWidget>

namespace varnu {

class FilesTextArea;

// What a screen reader reads of the preview: read-only multi-line text with a caret and one
// selection. Every answer reads the area's text and line index directly, so a large preview
// costs nothing until a reader asks, and then only the range it asks for. Once the view is
// being destroyed every answer is empty.
class FilesTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit FilesTextAccessible(FilesTextArea* area);
    // Registers the factory that gives every FilesTextArea this interface; once per process.
    static void install();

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
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    FilesTextArea* area() const;
};

}  // namespace varnu
