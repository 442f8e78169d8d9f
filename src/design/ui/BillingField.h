#pragma once

#include <QWidget>
#include <optional>

#include "design/Palette.h"

class QLineEdit;

namespace varnu {

class BillingLabelRow;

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

}  // namespace varnu
