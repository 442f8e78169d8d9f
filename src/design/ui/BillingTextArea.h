#pragma once

#include <QWidget>
#include <optional>

#include "design/Palette.h"

class QPlainTextEdit;

namespace varnu {

class BillingLabelRow;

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

}  // namespace varnu
