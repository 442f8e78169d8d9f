/*
 * Answers a screen reader's questions about the preview as offsets into the FilesTextArea's text,
 * and passes caret and selection changes back to it through select. Public calls that need the
 * view fetch it with area() and give a neutral answer when it is null; lineText and itemAt skip
 * that check and rely on their callers. Questions before and after an offset share textBeside, and
 * these and textAtOffset rest on lineText for lines and itemAt for smaller units.
 */
#include "features/files/ui/FilesTextAccessible.h"

#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "design/ui/AccessibleFace.h"
#include "features/files/ui/FilesTextArea.h"

namespace varnu {
namespace {

// The boundary finder's unit for a reader's boundary other than a line's.
QTextBoundaryFinder::BoundaryType finderType(QAccessible::TextBoundaryType boundary) {
    switch (boundary) {
        case QAccessible::WordBoundary:
            return QTextBoundaryFinder::Word;
        case QAccessible::SentenceBoundary:
            return QTextBoundaryFinder::Sentence;
        // Characters are taken as graphemes, so a letter with combining marks or a surrogate pair
        // is read as one item and not split.
        default:
            return QTextBoundaryFinder::Grapheme;
    }
}

// Where a character, word or sentence starts or ends, not merely a place it could break.
bool isItemEdge(const QTextBoundaryFinder& finder) {
    return finder.boundaryReasons() &
           (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
}

bool isLine(QAccessible::TextBoundaryType boundary) {
    // Paragraphs are treated as lines, so both are answered from the line index and never reach
    // finderType.
    return boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary;
}

}  // namespace

FilesTextAccessible::FilesTextAccessible(FilesTextArea* area)
    : QAccessibleWidget(area, QAccessible::EditableText) {}

void installFilesTextAccessible() {
    installAccessibleFace<FilesTextArea, FilesTextAccessible>();
}

FilesTextArea* FilesTextAccessible::area() const {
    // Null once the view's own destructor has run, so nothing reads a half-destroyed view.
    return qobject_cast<FilesTextArea*>(object());
}

void* FilesTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The result travels as void*, so the cast must pick the text interface base here: with two
    // base classes its address differs from that of the object, and the caller cannot adjust it
    // afterwards.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State FilesTextAccessible::state() const {
    // The base state is kept and only the text flags are set over it. They make clear that the
    // text cannot be edited, although the role is EditableText.
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.editable = false;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QString FilesTextAccessible::text(QAccessible::Text t) const {
    // The whole text is read through the text interface, a range at a time, never as one value.
    if (t == QAccessible::Value)
        return {};
    return QAccessibleWidget::text(t);
}

void FilesTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // Only index 0 can exist. A count of 0 also covers a view that is gone, so area() may be used
    // unchecked below; in both cases the offsets stay 0.
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = int(area()->selectionStart());
    *endOffset = int(area()->selectionEnd());
}

int FilesTextAccessible::selectionCount() const {
    const FilesTextArea* view = area();
    return view && view->hasSelection() ? 1 : 0;
}

void FilesTextAccessible::addSelection(int startOffset, int endOffset) {
    // There is a single selection, so adding one replaces what was selected.
    setSelection(0, startOffset, endOffset);
}

void FilesTextAccessible::removeSelection(int selectionIndex) {
    FilesTextArea* view = area();
    // An empty range at the caret clears the selection without moving the caret.
    if (view && selectionIndex == 0)
        view->select(view->caret(), view->caret());
}

void FilesTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    FilesTextArea* view = area();
    if (view && selectionIndex == 0)
        view->select(startOffset, endOffset);
}

int FilesTextAccessible::cursorPosition() const {
    const FilesTextArea* view = area();
    return view ? int(view->caret()) : 0;
}

void FilesTextAccessible::setCursorPosition(int position) {
    if (FilesTextArea* view = area())
        view->select(position, position);
}

QString FilesTextAccessible::text(int startOffset, int endOffset) const {
    const FilesTextArea* view = area();
    if (!view)
        return {};
    const QString& all = view->text();
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, all.size());
    // The end is clamped to no less than the start, so a reversed range gives an empty string: in
    // a text of 10, asking for 8 to 3 becomes 8 to 8.
    const qsizetype to = std::clamp<qsizetype>(endOffset, from, all.size());
    return all.mid(from, to - from);
}

QString FilesTextAccessible::lineText(qsizetype line, int* startOffset, int* endOffset) const {
    // The caller must have checked that the view exists and that the line is within the count.
    const FilesTextLines& lines = area()->lines();
    const qsizetype start = lines.start(line);
    // Running to the next line's start takes in the line break, so consecutive lines leave no gap:
    // with "ab", a newline and "cd", the first line is 0 to 3 and the second 3 to 5. The last line
    // has no successor and uses its own end.
    const qsizetype end = line + 1 < lines.count() ? lines.start(line + 1) : lines.end(line);
    *startOffset = int(start);
    *endOffset = int(end);
    return area()->text().mid(start, end - start);
}

QString FilesTextAccessible::itemAt(qsizetype offset, QTextBoundaryFinder::BoundaryType type,
                                    int* startOffset, int* endOffset) const {
    // Only the line holding the offset, its break included, is searched, so a question costs a
    // line however long the text. A line's start always begins an item: a run of spaces or an
    // empty line never reaches back into the line before.
    const FilesTextLines& lines = area()->lines();
    const qsizetype line = lines.lineAt(offset);
    int lineStart = 0;
    int lineEnd = 0;
    const QString text = lineText(line, &lineStart, &lineEnd);
    QTextBoundaryFinder finder(type, text);
    // The finder sees only this line, so its positions count from the line's start; lineStart is
    // added back when the offsets are returned.
    finder.setPosition(offset - lineStart);
    // Back to where the item holding the offset begins, then on to where it ends.
    while (!isItemEdge(finder) && finder.toPreviousBoundary() > 0) {
    }
    // Stepping back past the start leaves the finder at -1, which stands for the line's beginning
    // here. Setting the position again also brings the finder back to a valid state for the way
    // forward.
    const qsizetype from = std::max<qsizetype>(0, finder.position());
    finder.setPosition(from);
    // The first step is taken before any test, so the edge the item starts on does not end it. In
    // "one two", offset 5 goes back to 4 and on to 7, giving "two", while offset 3 gives the space
    // from 3 to 4 as an item of its own.
    while (finder.toNextBoundary() >= 0 && finder.position() < text.size() && !isItemEdge(finder)) {
    }
    // Moving past the end makes the position negative; the item then runs to the end of the line.
    // An empty line gives an empty item this way.
    const qsizetype to = finder.position() < 0 ? text.size() : finder.position();
    *startOffset = int(lineStart + from);
    *endOffset = int(lineStart + to);
    return text.mid(from, to - from);
}

QString FilesTextAccessible::textBeside(int offset, QAccessible::TextBoundaryType boundary,
                                        int step, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    const FilesTextArea* view = area();
    if (!view)
        return {};
    const qsizetype n = view->text().size();
    // An offset of -1 stands for the end of the text.
    const qsizetype at = offset == -1 ? n : offset;
    // Without a boundary the unit is the whole text, which has nothing before or after it. The
    // offsets stay -1, as they do wherever no neighbour is found.
    if (at < 0 || at > n || boundary == QAccessible::NoBoundary)
        return {};
    if (isLine(boundary)) {
        // The line before the first is -1 and the one after the last equals the count; both fail
        // the check below.
        const qsizetype line = view->lines().lineAt(at) + step;
        return line >= 0 && line < view->lines().count() ? lineText(line, startOffset, endOffset)
                                                         : QString();
    }
    // The item that ends where the one holding the offset begins, or begins where it ends.
    int start = 0;
    int end = 0;
    itemAt(at, finderType(boundary), &start, &end);
    // Nothing lies before offset 0 or after the end of the text.
    if (step < 0 ? start == 0 : end >= n)
        return {};
    // Stepping to start - 1 may cross into the line before, which itemAt then searches on its own.
    // The neighbour can be a gap: before "two" in "one two" comes the space, not "one".
    return itemAt(step < 0 ? start - 1 : end, finderType(boundary), startOffset, endOffset);
}

QString FilesTextAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                              int* startOffset, int* endOffset) const {
    return textBeside(offset, boundary, -1, startOffset, endOffset);
}

QString FilesTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                          int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    const FilesTextArea* view = area();
    if (!view)
        return {};
    const qsizetype n = view->text().size();
    const qsizetype at = offset == -1 ? n : offset;
    // The whole text is the answer here whatever the offset, even one out of range.
    if (boundary == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = int(n);
        return view->text();
    }
    // Unlike the smaller units, a line is found for an offset out of range as well, by clamping to
    // the first or last line.
    if (isLine(boundary))
        return lineText(view->lines().lineAt(std::clamp<qsizetype>(at, 0, n)), startOffset,
                        endOffset);
    // No character follows the text's end.
    if (at < 0 || at > n || (at == n && boundary == QAccessible::CharBoundary))
        return {};
    return itemAt(at, finderType(boundary), startOffset, endOffset);
}

QString FilesTextAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                             int* startOffset, int* endOffset) const {
    return textBeside(offset, boundary, 1, startOffset, endOffset);
}

int FilesTextAccessible::characterCount() const {
    const FilesTextArea* view = area();
    return view ? int(view->text().size()) : 0;
}

QRect FilesTextAccessible::characterRect(int offset) const {
    const FilesTextArea* view = area();
    if (!view)
        return {};
    const qsizetype n = view->text().size();
    const QRect caret = view->caretRect(std::clamp<qsizetype>(offset, 0, n));
    // A character's width is the distance between the caret before it and the caret after it:
    // carets at x 40 and 48 give 8.
    const QRect next = view->caretRect(std::clamp<qsizetype>(offset + 1, 0, n));
    // After a line's last character the next caret is on another row, and at the end of the text
    // both carets coincide. The width is then 1, so the rectangle is never empty.
    const int width = next.top() == caret.top() ? std::max(1, next.x() - caret.x()) : 1;
    const QPoint origin = view->viewport()->mapToGlobal(QPoint(caret.x(), caret.y()));
    return QRect(origin, QSize(width, caret.height()));
}

int FilesTextAccessible::offsetAtPoint(const QPoint& point) const {
    const FilesTextArea* view = area();
    if (!view)
        return -1;
    const QPoint local = view->viewport()->mapFromGlobal(point);
    // A point outside the viewport gets -1 and not the nearest character, so text scrolled out of
    // sight is not reported as hit.
    if (!view->viewport()->rect().contains(local))
        return -1;
    return int(view->offsetAt(local));
}

void FilesTextAccessible::scrollToSubstring(int startIndex, int endIndex) {
    FilesTextArea* view = area();
    if (!view)
        return;
    const qsizetype n = view->text().size();
    // The end is shown first and the start last, so when the range is larger than the view, it is
    // the start that remains visible.
    view->ensureVisible(std::clamp<qsizetype>(endIndex, 0, n));
    view->ensureVisible(std::clamp<qsizetype>(startIndex, 0, n));
}

QString FilesTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    // No formatting is reported: the run is empty and both ends stand at the offset asked about.
    return {};
}

}  // namespace varnu
