#pragma once

#include "design/ui/BillingLabelledInput.h"

class QLineEdit;

namespace varnu {

// A labelled one-line text field, with an optional hint under it. Return does nothing of the
// field's own.
class BillingField : public BillingLabelledInput {
    Q_OBJECT
public:
    BillingField(const QString& label, const QString& placeholder, std::optional<int> limit,
                 std::optional<QString> hint, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    QLineEdit* lineEdit() const { return m_edit; }

protected:
    QString currentText() const override { return text(); }

private:
    QLineEdit* m_edit;
};

}  // namespace varnu
