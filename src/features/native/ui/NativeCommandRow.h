#pragma once

#include <QAbstractButton>
#include <functional>
#include <optional>

#include "features/native/NativeKit.h"

namespace varnu {

// A clickable row for one command: an optional symbol, the title, and an optional shortcut
// text at the trailing edge (shown only: the row installs no shortcut). A disabled row
// ignores clicks and the pointer and shows its title in the faintest text colour.
class NativeCommandRow final : public QAbstractButton {
    Q_OBJECT
public:
    using Tone = NativeKit::CommandTone;
    static constexpr int kHeight = 26;

    NativeCommandRow(const QString& title, std::optional<QString> symbol,
                     std::optional<QString> shortcut, Tone tone, bool enabled,
                     std::function<void()> action, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const std::optional<QString>& symbol() const { return m_symbol; }
    const std::optional<QString>& shortcutText() const { return m_shortcut; }
    Tone tone() const { return m_tone; }
    bool isHovering() const { return m_hovering; }
    // Where the title starts: after the symbol's box, or at the padding without one.
    int titleLeft() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QString m_title;
    std::optional<QString> m_symbol;
    std::optional<QString> m_shortcut;
    Tone m_tone;
    bool m_hovering = false;
};

}  // namespace varnu
