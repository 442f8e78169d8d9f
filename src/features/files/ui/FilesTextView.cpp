/*
 * Puts a hidden find field above the text area and runs the search between them. The editor's
 * selection is the only search position kept: findNext() reads it to know where to go on from and
 * writes the match back through select(). Typing first resets that selection to 0 and then
 * searches, while Return steps on from where it stands.
 */
#include "features/files/ui/FilesTextView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/BareBox.h"
#include "design/ui/Themed.h"
#include "features/files/ui/FilesTextArea.h"

namespace varnu {

FilesTextView::FilesTextView(QWidget* parent) : QWidget(parent) {
    auto* column = BareBox::columnOf(this, 0);
    m_findBar = new QWidget(this);
    auto* row = new QHBoxLayout(m_findBar);
    row->setContentsMargins(Spacing::l, Spacing::s, Spacing::l, Spacing::s);
    m_find = new QLineEdit(m_findBar);
    m_find->setObjectName(QStringLiteral("filesFind"));
    m_find->setPlaceholderText(QStringLiteral("Find in this file"));
    m_find->setAccessibleName(QStringLiteral("Find in this file"));
    m_find->setClearButtonEnabled(true);
    colourTextInput(m_find);
    followTheme(m_find, [this] { colourTextInput(m_find); });
    row->addWidget(m_find);
    m_findBar->hide();
    column->addWidget(m_findBar);
    m_editor = new FilesTextArea(this);
    column->addWidget(m_editor, 1);

    auto* find = new QShortcut(QKeySequence::Find, this);
    // Ctrl+F answers while the focus is in this view or one of its children, so it also works from
    // inside the find field, where it selects the old text again.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { openFind(); });
    connect(m_find, &QLineEdit::returnPressed, this,
            [this] { findNext(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(m_find, &QLineEdit::textChanged, this, [this] {
        // Each edit searches again from the top.
        m_editor->select(0, 0);
        findNext();
    });
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), m_find);
    // Escape is taken only while the find field itself has the focus; the editor's own Escape is
    // left alone.
    close->setContext(Qt::WidgetShortcut);
    connect(close, &QShortcut::activated, this, [this] {
        m_findBar->hide();
        m_editor->setFocus();
    });
}

void FilesTextView::setText(const QString& text) {
    m_editor->setText(text);
}

void FilesTextView::openFind() {
    m_findBar->show();
    m_find->setFocus();
    m_find->selectAll();
}

bool FilesTextView::findNext(bool backwards) {
    const QString needle = m_find->text();
    const QString& text = m_editor->text();
    if (needle.isEmpty())
        return false;
    // Forwards from the end of the selection, backwards from just before its start; then
    // once more from the other end of the text.
    qsizetype at = -1;
    if (backwards) {
        // A match at 10 to 13 searches backwards from 9, so it isn't found again. With the
        // selection at 0 this gives -1, which lastIndexOf() reads as the last character, so that
        // case is left to the wrap below.
        const qsizetype from = m_editor->selectionStart() - 1;
        if (from >= 0)
            at = text.lastIndexOf(needle, from, Qt::CaseInsensitive);
        if (at < 0)
            at = text.lastIndexOf(needle, -1, Qt::CaseInsensitive);
    } else {
        // Starting at the selection's end keeps forward matches from overlapping: in "aaaa", "aa"
        // is found at 0 and then at 2. A sole match is found again by the wrap and still answers
        // true.
        at = text.indexOf(needle, m_editor->selectionEnd(), Qt::CaseInsensitive);
        if (at < 0)
            at = text.indexOf(needle, 0, Qt::CaseInsensitive);
    }
    if (at < 0)
        return false;
    m_editor->select(at, at + needle.size());
    return true;
}

}  // namespace varnu
