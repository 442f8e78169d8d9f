#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>

namespace varnu {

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
