#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <optional>

#include "design/Palette.h"

class QSettings;

namespace varnu {

class SystemAppearance;

// The window colour scheme a mode asks for; none means "follow the system".
enum class ColorScheme { Light, Dark };

// The app's appearance state: the mode the person chose and whether the desktop is dark.
// One instance lives as long as the app (created at start-up and installed with
// `Theme::install`); views read `Theme::current()` while they paint and repaint on
// `changed()`.
class Theme final : public QObject {
    Q_OBJECT
public:
    enum class Mode { Light, Dark, System };

    // The user default holding the mode (a string: "light", "dark" or "system").

    // Reads the stored mode from `settings` and follows `appearance`; both must outlive the
    // theme. Without settings the mode starts as `system` and is never stored.
    Theme(QSettings* settings, SystemAppearance& appearance, QObject* parent = nullptr);
    ~Theme() override;

    Mode mode() const { return m_mode; }
    bool systemIsDark() const { return m_systemIsDark; }
    bool isDark() const;
    std::optional<ColorScheme> colorScheme() const;
    const Palette& palette() const { return Palette::forDark(isDark()); }
    const ANSI16& terminalPalette() const { return ANSI16::forDark(isDark()); }

    // The one way to change the mode. Writes the user default only when the mode changes.
    void set(Mode mode);

    static QString rawValue(Mode mode);
    static std::optional<Mode> fromRawValue(const QString& raw);

    // The theme views read. Before the app installs one (and in tests that install none),
    // a built-in light theme that stores nothing.
    static Theme& current();
    // Installs the app's theme. From then on the application palette (menus, scroll bars,
    // tooltips, standard dialogs) follows it too; installing none restores the original.
    static void install(Theme* theme);

    // The application palette built from a design palette.
    static QPalette applicationPalette(const Palette& palette);

    // Signals `changed()` whenever what `current()` answers may have changed: the installed
    // theme changed its mode or followed the system, or another theme was installed. Views
    // built before the app installs its theme still follow it.
    static Theme& notifier();

Q_SIGNALS:
    // The mode or the system appearance changed (so `isDark()` or `colorScheme()` may have).
    void changed();
    void modeChanged(varnu::Theme::Mode mode);

private:
    void onSystemChanged(bool dark);

    QSettings* m_settings;
    SystemAppearance& m_appearance;
    Mode m_mode = Mode::System;
    bool m_systemIsDark = false;
};

}  // namespace varnu
