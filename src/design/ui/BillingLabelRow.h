#pragma once

#include <QWidget>
#include <optional>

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

}  // namespace varnu
