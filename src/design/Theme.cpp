/*
 * Combines the chosen mode with the last known system appearance into one dark-or-light answer,
 * and announces when either changes. A mode picked through set() is also stored; system changes
 * arrive through onSystemChanged(). Installing a theme makes it the one current() returns and ties
 * the application palette to it. Its changes are then passed on through notifier(), so listeners
 * there stay connected when another theme is installed.
 */
#include "design/Theme.h"

#include <QGuiApplication>
#include <QSettings>

#include "platform/SystemAppearance.h"
#include "platform/UserDefaults.h"

namespace varnu {

namespace {
// A QPointer turns null when the theme is destroyed, so current() falls back instead of returning
// a dangling reference.
QPointer<Theme>& installed() {
    static QPointer<Theme> theme;
    return theme;
}
}  // namespace

Theme::Theme(QSettings* settings, SystemAppearance& appearance, QObject* parent)
    : QObject(parent), m_settings(settings), m_appearance(appearance) {
    // Anything but an exact, known string (a capitalised "Dark", a number) means "system";
    // the stored value is left alone until the person picks a mode.
    if (m_settings) {
        if (const std::optional<QString> stored = UserDefaults::themeMode.stored(*m_settings))
            m_mode = fromRawValue(*stored).value_or(Mode::System);
    }
    m_systemIsDark = m_appearance.isDark();
    connect(&m_appearance, &SystemAppearance::changed, this, &Theme::onSystemChanged);
}

Theme::~Theme() = default;

bool Theme::isDark() const {
    switch (m_mode) {
        case Mode::Light:
            return false;
        case Mode::Dark:
            return true;
        case Mode::System:
            return m_systemIsDark;
    }
    return false;
}

// Keeps System apart as nullopt, where isDark() resolves it to the system's value.
std::optional<ColorScheme> Theme::colorScheme() const {
    switch (m_mode) {
        case Mode::Light:
            return ColorScheme::Light;
        case Mode::Dark:
            return ColorScheme::Dark;
        case Mode::System:
            return std::nullopt;
    }
    return std::nullopt;
}

// The mode is updated and stored before the signals go out, so listeners already read the new
// state. changed follows even if the resolved look is the same, as from System on a dark system to
// Dark.
void Theme::set(Mode mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (m_settings)
        UserDefaults::themeMode.write(*m_settings, rawValue(mode));
    Q_EMIT modeChanged(mode);
    Q_EMIT changed();
}

// The system's value is tracked in fixed modes too, so a later switch to System is right at once.
void Theme::onSystemChanged(bool dark) {
    if (dark == m_systemIsDark)
        return;
    m_systemIsDark = dark;
    Q_EMIT changed();
}

// These strings are the stored form and must match fromRawValue(), or a saved mode reads back as
// System.
QString Theme::rawValue(Mode mode) {
    switch (mode) {
        case Mode::Light:
            return QStringLiteral("light");
        case Mode::Dark:
            return QStringLiteral("dark");
        case Mode::System:
            return QStringLiteral("system");
    }
    return QStringLiteral("system");
}

std::optional<Theme::Mode> Theme::fromRawValue(const QString& raw) {
    if (raw == QLatin1String("light"))
        return Mode::Light;
    if (raw == QLatin1String("dark"))
        return Mode::Dark;
    if (raw == QLatin1String("system"))
        return Mode::System;
    return std::nullopt;
}

Theme& Theme::current() {
    if (Theme* theme = installed().data())
        return *theme;
    // Light, stores nothing, follows nothing.
    static ManualAppearance appearance(false);
    // m_mode is set directly, so no signal is emitted. The appearance is constructed first and
    // therefore outlives the theme that refers to it.
    static Theme& fallback = []() -> Theme& {
        static Theme theme(nullptr, appearance);
        theme.m_mode = Mode::Light;
        return theme;
    }();
    return fallback;
}

namespace {
// The palette from before the first install; empty when there is nothing to restore.
std::optional<QPalette>& originalPalette() {
    static std::optional<QPalette> palette;
    return palette;
}
QMetaObject::Connection& followConnection() {
    static QMetaObject::Connection connection;
    return connection;
}
void applyPalette(const Theme& theme) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setPalette(Theme::applicationPalette(theme.palette()));
}
}  // namespace

void Theme::install(Theme* theme) {
    QObject::disconnect(followConnection());
    installed() = theme;
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (theme) {
        // Captured before applyPalette() overwrites it, and only once: installing A, then B, then
        // null brings back the palette from before A.
        if (gui && !originalPalette())
            originalPalette() = QGuiApplication::palette();
        applyPalette(*theme);
        // With the theme as context object, the connection ends when the theme is destroyed, so
        // the captured pointer is not used after that. The palette is applied first, so notifier()
        // listeners see the new one.
        followConnection() = connect(theme, &Theme::changed, theme, [theme] {
            applyPalette(*theme);
            Q_EMIT notifier().changed();
        });
    } else if (originalPalette()) {
        if (gui)
            QGuiApplication::setPalette(*originalPalette());
        originalPalette().reset();
    }
    Q_EMIT notifier().changed();
}

Theme& Theme::notifier() {
    // A theme object used only for its signal; it never changes state of its own.
    static ManualAppearance appearance(false);
    static Theme hub(nullptr, appearance);
    return hub;
}

QPalette Theme::applicationPalette(const Palette& p) {
    // Opaque versions of the translucent roles, over the page background.
    QPalette q;
    q.setColor(QPalette::Window, p.bg);
    q.setColor(QPalette::WindowText, p.text);
    q.setColor(QPalette::Base, p.bgQuiet);
    q.setColor(QPalette::AlternateBase, p.bgSoft);
    q.setColor(QPalette::ToolTipBase, p.bgElev);
    q.setColor(QPalette::ToolTipText, p.text);
    q.setColor(QPalette::PlaceholderText, p.textFaint);
    q.setColor(QPalette::Text, p.text);
    q.setColor(QPalette::Button, p.bgElev);
    q.setColor(QPalette::ButtonText, p.text);
    q.setColor(QPalette::BrightText, p.onAccent);
    q.setColor(QPalette::Light, over(p.border, p.bgElev));
    q.setColor(QPalette::Midlight, over(p.bgLine, p.bgElev));
    q.setColor(QPalette::Mid, over(p.border, p.bg));
    q.setColor(QPalette::Dark, over(p.border, p.bg));
    q.setColor(QPalette::Shadow, over(p.hairline, p.bg));
    q.setColor(QPalette::Highlight, over(p.selection, p.bgQuiet));
    q.setColor(QPalette::HighlightedText, p.text);
    q.setColor(QPalette::Link, p.accent);
    q.setColor(QPalette::LinkVisited, p.accent);
    // Comes after the calls above because setColor() without a group writes all groups and would
    // overwrite these Disabled colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        q.setColor(QPalette::Disabled, role, p.textFaint);
    return q;
}

}  // namespace varnu
