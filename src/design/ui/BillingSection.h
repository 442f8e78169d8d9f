#pragma once

#include <QWidget>
#include <optional>

namespace varnu {

class ThemedLabel;

// A titled block: a header row (title at 11 pt in textFaint, the trailing view at the
// trailing edge), the note when there is one, then the content; 12 pt between rows.
class BillingSection : public QWidget {
    Q_OBJECT
public:
    BillingSection(const QString& title, std::optional<QString> note, QWidget* content,
                   QWidget* trailing = nullptr, QWidget* parent = nullptr);

    ThemedLabel* titleLabel() const { return m_title; }
    QWidget* noteLabel() const { return m_note; }

private:
    ThemedLabel* m_title;
    QWidget* m_note = nullptr;
};

}  // namespace varnu
