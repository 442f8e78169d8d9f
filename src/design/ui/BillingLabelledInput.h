#pragma once

#include <QWidget>
#include <optional>

#include "design/Palette.h"

class QPainter;
class QVBoxLayout;

namespace varnu {

class BillingLabelRow;

// What the page kit's one-line field and text area share: the label row with its counter,
// the rounded box the editor sits in (bgQuiet fill; the border turns danger once the text
// is over the limit, else textDim while focused, else border) and the editor's colours kept
// with the theme. Over-long text is shown, never cut.
class BillingLabelledInput : public QWidget {
    Q_OBJECT
public:
    bool isFocused() const { return m_focused; }
    Role borderRole() const;
    BillingLabelRow* labelRow() const { return m_labelRow; }
    QWidget* box() const { return m_box; }

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    BillingLabelledInput(const QString& label, std::optional<int> limit, QWidget* parent);

    virtual QString currentText() const = 0;
    // Drawn over the box's fill and border.
    virtual void paintBox(QPainter&, const QRect&) const {}

    // The stack the label row and the box are in; anything below the box goes after.
    QVBoxLayout* stack() const { return m_stack; }
    // Adds the box to the stack and follows `editor`'s focus; `coloured` are the widgets
    // that take the theme's text colours.
    void placeBox(int stretch, QWidget* editor, QList<QWidget*> coloured);
    // The editor's text changed: the counter, the border and the signal follow.
    void edited(const QString& text);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class BillingInputBox;
    void applyColours();

    std::optional<int> m_limit;
    QVBoxLayout* m_stack;
    BillingLabelRow* m_labelRow;
    QWidget* m_box;
    QWidget* m_editor = nullptr;
    QList<QWidget*> m_coloured;
    bool m_focused = false;
};

}  // namespace varnu
