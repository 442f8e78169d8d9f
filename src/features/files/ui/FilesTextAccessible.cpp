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
    return static_cast<FilesTextArea*>(widget());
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
    return area()->hasSelection() ? 1 : 0;
}

void FilesTextAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void FilesTextAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        area()->select(area()->caret(), area()->caret());
}

void FilesTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        area()->select(startOffset, endOffset);
}

int FilesTextAccessible::cursorPosition() const {
    return int(area()->caret());
}

void FilesTextAccessible::setCursorPosition(int position) {
    area()->select(position, position);
}

QString FilesTextAccessible::text(int startOffset, int endOffset) const {
    const QString& all = area()->text();
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, all.size());
    const qsizetype to = std::clamp<qsizetype>(endOffset, from, all.size());
    return all.mid(from, to - from);
}

QString FilesTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                          int* startOffset, int* endOffset) const {
    // Lines come straight from the index; the general answer would scan the whole text.
    if (boundary != QAccessible::LineBoundary && boundary != QAccessible::ParagraphBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
    const FilesTextLines& lines = area()->lines();
    const qsizetype line = lines.lineAt(std::clamp<qsizetype>(offset, 0, area()->text().size()));
    const qsizetype start = lines.start(line);
    const qsizetype end = line + 1 < lines.count() ? lines.start(line + 1) : lines.end(line);
    *startOffset = int(start);
    *endOffset = int(end);
    return area()->text().mid(start, end - start);
}

int FilesTextAccessible::characterCount() const {
    return int(area()->text().size());
}

QRect FilesTextAccessible::characterRect(int offset) const {
    const QRect caret = area()->caretRect(std::clamp<qsizetype>(offset, 0, area()->text().size()));
    const QRect next =
        area()->caretRect(std::clamp<qsizetype>(offset + 1, 0, area()->text().size()));
    const int width = next.top() == caret.top() ? std::max(1, next.x() - caret.x()) : 1;
    const QPoint origin = area()->viewport()->mapToGlobal(QPoint(caret.x(), caret.y()));
    return QRect(origin, QSize(width, caret.height()));
}

int FilesTextAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = area()->viewport()->mapFromGlobal(point);
    if (!area()->viewport()->rect().contains(local))
        return -1;
    return int(area()->offsetAt(local));
}

void FilesTextAccessible::scrollToSubstring(int startIndex, int endIndex) {
    const qsizetype n = area()->text().size();
    area()->ensureVisible(std::clamp<qsizetype>(endIndex, 0, n));
    area()->ensureVisible(std::clamp<qsizetype>(startIndex, 0, n));
}

QString FilesTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

}  // namespace varnu
