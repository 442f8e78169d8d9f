#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/ui/KitCheckbox.h"

namespace varnu {

class ThemedLabel;
class VarnuField;

// A labelled text field (secret when asked) with an optional hint under it. The text is
// the caller's: `edited` carries every keystroke.
class SettingsFieldRow : public QWidget {
    Q_OBJECT
public:
    SettingsFieldRow(const QString& label, const QString& placeholder, bool secure,
                     std::optional<QString> hint, QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text without emitting `edited`.
    void setText(const QString& text);
    VarnuField* field() const { return m_field; }
    // A label that depends on what is stored ("API key", then "Replace key").
    void setLabel(const QString& label);

Q_SIGNALS:
    void edited(const QString& text);

private:
    ThemedLabel* m_label;
    VarnuField* m_field;
};

// One option of a single-choice list: the radio mark, the title with an optional
// monospaced subtitle, and an optional trailing text. The caller owns the choice; a click
// on an enabled row runs `action`.
class SettingsChoiceRow : public QAbstractButton {
    Q_OBJECT
public:
    SettingsChoiceRow(const QString& title, std::optional<QString> subtitle,
                      std::optional<QString> trailing, std::function<void()> action,
                      QWidget* parent = nullptr);

    void set(bool selected, bool enabled);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_title;
    std::optional<QString> m_subtitle;
    std::optional<QString> m_trailing;
    bool m_selected = false;
};

// The settings' checkbox: the kit's, with a 14 pt box and a 12 pt title in textMid.
class SettingsCheckbox : public KitCheckbox {
    Q_OBJECT
public:
    explicit SettingsCheckbox(const QString& title, QWidget* parent = nullptr);
};

}  // namespace varnu
