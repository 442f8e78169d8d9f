#pragma once

#include <QObject>
#include <QString>

namespace varnu {

// The app-wide "reduce motion" switch. Off by default; read once at start-up from the
// desktop's animation setting when the desktop exposes one. Every repeating animation of
// the design system checks it and stops while it is on.
class ReduceMotion final : public QObject {
    Q_OBJECT
public:
    // The app's switch; its first use starts the one read of the desktop's setting.
    static ReduceMotion& shared();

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
