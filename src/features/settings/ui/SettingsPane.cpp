/*
 * Gives settings tabs a fixed-width page and puts a placeholder in it while there is no usable
 * session. A tab passes its session state to `followSession` at each change and shows its own
 * content only when that returns true. The placeholder is built on first need, then hidden and
 * shown again.
 */
#include "features/settings/ui/SettingsPane.h"

#include <QVBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/SettingsPanels.h"
#include "design/ui/SettingsText.h"
#include "design/ui/ThemedLabel.h"
#include "platform/Cancellation.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
constexpr qreal kColumnWidth = 560;
}  // namespace

SettingsPane::SettingsPane(SettingsPaneContext& context, QWidget* parent)
    : BillingPane(kColumnWidth, parent), m_context(context) {
    setObjectName(QStringLiteral("settingsPane"));
}

bool SettingsPane::signedInPhase(const AppModel& app) {
    return app.phase().is(AppPhase::Kind::Ready) || app.phase().is(AppPhase::Kind::Reconnecting);
}

QVBoxLayout* SettingsPane::columnOf(QWidget* widget, int spacing) {
    return BareBox::columnOf(widget, spacing);
}

bool SettingsPane::followSession(bool signedIn, const QString& placeholderName) {
    AppModel& app = m_context.app.model;
    if (signedIn) {
        if (m_needsSession)
            m_needsSession->hide();
        return true;
    }
    const bool launching = app.phase().is(AppPhase::Kind::Launching);
    // The placeholder is built for one value of `launching`, so it is replaced when that value
    // changes and reused otherwise.
    if (!m_needsSession || m_needsSessionLaunching != launching) {
        if (m_needsSession)
            m_needsSession->deleteLater();
        // The callback may run after the model is gone; the QPointer is null by then and the click
        // does nothing.
        QPointer<AppModel> model(&app);
        m_needsSession = new SettingsNeedsSession(launching, [model] {
            if (model)
                detach(model->reload(), "settings reload");
        });
        if (!placeholderName.isEmpty())
            m_needsSession->setObjectName(placeholderName);
        m_needsSessionLaunching = launching;
        addWidget(m_needsSession);
    }
    m_needsSession->show();
    return false;
}

}  // namespace varnu
