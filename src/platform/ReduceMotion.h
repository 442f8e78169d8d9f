#pragma once

#include <QObject>
#include <QString>

namespace varnu {

// The app-wide "reduce motion" switch. Off by default; the composition root makes the app's
// one, reads it once at start-up from the desktop's animation setting when the desktop
// exposes one, and installs it. Every repeating animation of the design system checks it
// and stops while it is on.
class ReduceMotion final : public QObject {
    Q_OBJECT
public:
    // The switch views read: the installed one; before the app installs one (and in tests
    // that install none), a built-in switch that reads nothing.
    static ReduceMotion& current();
    // Installs the app's switch (none: back to the built-in one). The installer keeps it
    // alive while installed.
    static void install(ReduceMotion* motion);

    bool isOn() const { return m_on; }
    void setOn(bool on);

    // Asks xdg-desktop-portal for "org.gnome.desktop.interface" "enable-animations"
    // (animations disabled means reduce motion). Asynchronous; without a portal or that key
    // the switch keeps its value. `service` and `busName` exist for tests.
    void readFromDesktop(const QString& service = QStringLiteral("org.freedesktop.portal.Desktop"),
                         const QString& busName = {});

Q_SIGNALS:
    void changed(bool on);

private:
    bool m_on = false;
};

}  // namespace varnu
