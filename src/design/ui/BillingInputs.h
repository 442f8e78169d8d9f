#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <optional>

#include "design/Palette.h"

class QLineEdit;
class QPlainTextEdit;

namespace varnu {

class ThemedLabel;

// The label row shared by the field and the text area: the label, and when a limit is
// given a "length/limit" counter that turns danger once the text is over the limit.
class BillingLabelRow : public QWidget {
    Q_OBJECT
public:
    BillingLabelRow(const QString& label, std::optional<int> limit, QWidget* parent = nullptr);
    void setText(const QString& text);
    ThemedLabel* counter() const { return m_counter; }

private:
    std::optional<int> m_limit;
    ThemedLabel* m_counter = nullptr;
};

// A labelled one-line text field. Over-long text is shown, never cut: the counter and the
// border turn danger. The border otherwise is textDim while focused and border at rest.
// Return does nothing of the field's own.
class BillingField : public QWidget {
    Q_OBJECT
public:
    BillingField(const QString& label, const QString& placeholder, std::optional<int> limit,
                 std::optional<QString> hint, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    bool isFocused() const { return m_focused; }
    Role borderRole() const;
    QLineEdit* lineEdit() const { return m_edit; }
    BillingLabelRow* labelRow() const { return m_labelRow; }

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class BillingInputBox;
    void applyColours();

    std::optional<int> m_limit;
    BillingLabelRow* m_labelRow;
    QWidget* m_box;
    QLineEdit* m_edit;
    bool m_focused = false;
};

// A labelled multi-line editor, at least `minHeight` tall, with its own placeholder that
// shows only while the text is empty. Same counter and border rules as the field.
class BillingTextArea : public QWidget {
    Q_OBJECT
public:
    BillingTextArea(const QString& label, const QString& placeholder, std::optional<int> limit,
                    qreal minHeight, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    bool isFocused() const { return m_focused; }
    bool isPlaceholderShown() const;
    QString placeholder() const { return m_placeholder; }
    Role borderRole() const;
    QPlainTextEdit* editor() const { return m_edit; }
    QWidget* box() const { return m_box; }
    BillingLabelRow* labelRow() const { return m_labelRow; }

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class BillingEditorBox;
    void applyColours();

    std::optional<int> m_limit;
    QString m_placeholder;
    BillingLabelRow* m_labelRow;
    QWidget* m_box;
    QPlainTextEdit* m_edit;
    bool m_focused = false;
};

// A segmented choice between a few values. Clicking a segment reports its value (also the
// selected one); the caller changes the selection. Disabled, clicks do nothing.
class BillingSegments : public QWidget {
    Q_OBJECT
public:
    using Option = QPair<QVariant, QString>;

    BillingSegments(QList<Option> options, QVariant selection, bool enabled = true,
                    QWidget* parent = nullptr);

    void setSelection(const QVariant& value);
    QVariant selection() const { return m_selection; }
    void setSegmentsEnabled(bool enabled);
    QAbstractButton* segment(int index) const { return m_buttons.value(index); }

Q_SIGNALS:
    void selected(const QVariant& value);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    friend class BillingSegmentButton;
    QList<Option> m_options;
    QVariant m_selection;
    QList<QAbstractButton*> m_buttons;
};

}  // namespace varnu
