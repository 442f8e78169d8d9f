#pragma once

#include <QWidget>

class QLineEdit;

namespace varnu {

class FilesTextArea;

// A previewed file's text: read-only, monospaced, never wrapped, with line numbers in a
// gutter and a find bar (Ctrl+F; Return and Shift+Return step through the matches).
class FilesTextView : public QWidget {
    Q_OBJECT
public:
    explicit FilesTextView(QWidget* parent = nullptr);

    void setText(const QString& text);
    FilesTextArea* editor() const { return m_editor; }
    QLineEdit* findField() const { return m_find; }
    // Opens the find bar with the focus in it.
    void openFind();
    // Selects the next (or previous) match of the find text, ignoring letter case, wrapping
    // around the text once; false when there is none.
    bool findNext(bool backwards = false);

private:
    FilesTextArea* m_editor;
    QWidget* m_findBar;
    QLineEdit* m_find;
};

}  // namespace varnu
