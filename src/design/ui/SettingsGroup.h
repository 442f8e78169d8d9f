#pragma once

#include <QWidget>
#include <optional>

#include "design/ui/BillingHairline.h"

class QLayout;
class QVBoxLayout;

namespace varnu {

class ThemedLabel;

// A titled section of a page: the title (11 pt, textFaint), the note under it 4 pt apart
// when there is one, then the content 12 pt below.
class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    SettingsGroup(const QString& title, std::optional<QString> note, QWidget* parent = nullptr);

    void addWidget(QWidget* child);
    void addLayout(QLayout* layout);
    ThemedLabel* titleLabel() const { return m_title; }
    QWidget* noteLabel() const { return m_note; }

private:
    ThemedLabel* m_title;
    QWidget* m_note = nullptr;
    QVBoxLayout* m_content;
};

// The separator between the groups of a page: 1 pt of bgLine, as wide as offered.
class SettingsHairline : public BillingHairline {
    Q_OBJECT
public:
    explicit SettingsHairline(QWidget* parent = nullptr);
};

}  // namespace varnu
