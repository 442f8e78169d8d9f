#include "features/files/ui/FilesTextAccessible.h"

#include <QScrollBar>
#include <algorithm>

#include "features/files/ui/FilesTextArea.h"

namespace varnu {
namespace {

QAccessibleInterface* filesTextFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(FilesTextArea::staticMetaObject.className())) {
        if (auto* area = qobject_cast<FilesTextArea*>(object))
            return new FilesTextAccessible(area);
    }
    return nullptr;
}

}  // namespace

FilesTextAccessible::FilesTextAccessible(FilesTextArea* area)
    : QAccessibleWidget(area, QAccessible::EditableText) {}

void FilesTextAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(filesTextFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

FilesTextArea* FilesTextAccessible::area() const {
    // Null once the view's own destructor has run, so nothing reads a half-destroyed view.
    return qobject_cast<FilesTextArea*>(object());
}

void* FilesTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State FilesTextAccessible::state() const {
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
    setSelection(0, startOffset, endOffset);
}

void FilesTextAccessible::removeSelection(int selectionIndex) {
    FilesTextArea* view = area();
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
    const qsizetype to = std::clamp<qsizetype>(endOffset, from, all.size());
    return all.mid(from, to - from);
}

QString FilesTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                          int* startOffset, int* endOffset) const {
    const FilesTextArea* view = area();
    if (!view) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // Lines come straight from the index; the general answer would scan the whole text.
    if (boundary != QAccessible::LineBoundary && boundary != QAccessible::ParagraphBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
    const FilesTextLines& lines = view->lines();
    const qsizetype line = lines.lineAt(std::clamp<qsizetype>(offset, 0, view->text().size()));
    const qsizetype start = lines.start(line);
    const qsizetype end = line + 1 < lines.count() ? lines.start(line + 1) : lines.end(line);
    *startOffset = int(start);
    *endOffset = int(end);
    return view->text().mid(start, end - start);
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
    const QRect next = view->caretRect(std::clamp<qsizetype>(offset + 1, 0, n));
    const int width = next.top() == caret.top() ? std::max(1, next.x() - caret.x()) : 1;
    const QPoint origin = view->viewport()->mapToGlobal(QPoint(caret.x(), caret.y()));
    return QRect(origin, QSize(width, caret.height()));
}

int FilesTextAccessible::offsetAtPoint(const QPoint& point) const {
    const FilesTextArea* view = area();
    if (!view)
        return -1;
    const QPoint local = view->viewport()->mapFromGlobal(point);
    if (!view->viewport()->rect().contains(local))
        return -1;
    return int(view->offsetAt(local));
}

void FilesTextAccessible::scrollToSubstring(int startIndex, int endIndex) {
    FilesTextArea* view = area();
    if (!view)
        return;
    const qsizetype n = view->text().size();
    view->ensureVisible(std::clamp<qsizetype>(endIndex, 0, n));
    view->ensureVisible(std::clamp<qsizetype>(startIndex, 0, n));
}

QString FilesTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

}  // namespace varnu
