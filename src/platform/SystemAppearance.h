#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

namespace varnu {

// Whether the desktop is in a dark appearance. `isDark()` answers at once; `changed` fires
// only when the answer really changes.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isDark() const = 0;

Q_SIGNALS:
    void changed(bool dark);
};

// A fixed appearance that tests (and a desktop without a portal) set by hand.
class ManualAppearance final : public SystemAppearance {
    Q_OBJECT
public:
    explicit ManualAppearance(bool dark = false, QObject* parent = nullptr)
        : SystemAppearance(parent), m_dark(dark) {}
    bool isDark() const override { return m_dark; }
    void setDark(bool dark);

private:
    bool m_dark;
};

// The desktop's colour scheme from xdg-desktop-portal ("org.freedesktop.appearance",
// "color-scheme": 1 prefers dark, 0 and 2 do not), read asynchronously at creation and
// followed through the portal's SettingChanged signal. Light until the portal answers, and
// light for good when no portal (or no session bus) is there.
class PortalAppearance final : public SystemAppearance {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* kNamespace = "org.freedesktop.appearance";
    static constexpr const char* kKey = "color-scheme";

    // `service` and `busName` exist for tests, which run a stand-in portal on a private bus.
    explicit PortalAppearance(QObject* parent = nullptr, const QString& service = kService,
                              const QString& busName = {});
    bool isDark() const override { return m_dark; }

    // How the portal's value maps to dark: only 1 ("prefer dark") is dark.
    static bool isDarkScheme(const QVariant& value);
    // Unwraps the nested variants portals answer with (Read wraps the value twice).
    static QVariant unwrap(QVariant value);

private Q_SLOTS:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    void apply(bool dark);
    void readInitial();
    void readLegacy();

    QString m_service;
    QString m_busName;
    bool m_dark = false;
    bool m_heardChange = false;
};

}  // namespace varnu
