#pragma once

#include "design/ui/BillingLabelledInput.h"

class QPlainTextEdit;

namespace varnu {

// A labelled multi-line editor, `minHeight` tall unless given more room, with its own
// placeholder that shows only while the text is empty.
class BillingTextArea : public BillingLabelledInput {
    Q_OBJECT
public:
    BillingTextArea(const QString& label, const QString& placeholder, std::optional<int> limit,
                    qreal minHeight, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    bool isPlaceholderShown() const;
    QString placeholder() const { return m_placeholder; }
    QPlainTextEdit* editor() const { return m_edit; }

protected:
    QString currentText() const override { return text(); }
    // The placeholder, under the transparent editor while the text is empty.
    void paintBox(QPainter& p, const QRect& rect) const override;

private:
    QString m_placeholder;
    QPlainTextEdit* m_edit;
};

}  // namespace varnu
