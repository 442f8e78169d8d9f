#pragma once

#include <QWidget>
#include <optional>

#include "design/ui/BillingHairline.h"
#include "design/ui/BillingPane.h"

class QVBoxLayout;

namespace varnu {

class ThemedLabel;

// The scrolling page of one settings tab: a column 32 pt apart, at most 560 wide and kept
// to the leading side, on bgSoft with the page glow.
class SettingsPane : public BillingPane {
    Q_OBJECT
public:
    explicit SettingsPane(QWidget* parent = nullptr);
};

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
