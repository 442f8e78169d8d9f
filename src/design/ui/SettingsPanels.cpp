/*
 * Builds what a settings page shows in place of its content: a running load, a failed load or a
 * missing session. The failure and session panels are put together once in their constructors and
 * have no setters, so another message or phase needs a new panel. The retry callback is moved into
 * the button, which runs it on a click; nothing here starts a load itself.
 */
#include "design/ui/SettingsPanels.h"

#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/BareBox.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsText.h"

namespace varnu {

namespace {

QVBoxLayout* column(QWidget* widget) {
    return BareBox::columnOf(widget, Spacing::l);
}
}  // namespace

SettingsWorking::SettingsWorking(const QString& label, QWidget* parent)
    : BillingWorking(label, parent) {
    setObjectName(QStringLiteral("settingsWorking"));
}

SettingsLoadFailure::SettingsLoadFailure(const QString& message, std::function<void()> retry,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsLoadFailure"));
    QVBoxLayout* layout = column(this);
    layout->addWidget(new SettingsNotice(message, Tone::failed, this));
    m_retry = new SettingsQuietButton(QStringLiteral("Try again"), std::move(retry), this);
    m_retry->setObjectName(QStringLiteral("settingsRetry"));
    // The alignment keeps the button at its own width instead of stretching it across the column.
    layout->addWidget(m_retry, 0, Qt::AlignLeft);
}

SettingsNeedsSession::SettingsNeedsSession(bool phaseIsLaunching, std::function<void()> retry,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsNeedsSession"));
    QVBoxLayout* layout = column(this);
    if (!phaseIsLaunching) {
        layout->addWidget(new SettingsProse(
            QStringLiteral("You're signed out. Sign in from the main window to change these "
                           "settings."),
            this));
        // Signed out, there is no button: `retry` is never run and retryButton() stays null, so
        // callers must check it.
        return;
    }
    layout->addWidget(new SettingsProse(
        QStringLiteral("Varnu is still starting up. This page needs your session before it can "
                       "show anything."),
        this));
    m_retry = new SettingsQuietButton(QStringLiteral("Try again"), std::move(retry), this);
    m_retry->setObjectName(QStringLiteral("settingsRetry"));
    layout->addWidget(m_retry, 0, Qt::AlignLeft);
}

}  // namespace varnu
