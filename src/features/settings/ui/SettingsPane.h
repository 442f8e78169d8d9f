#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "design/ui/BillingPane.h"
#include "design/ui/SettingsGroup.h"
#include "features/settings/ui/SettingsPaneContext.h"

class QVBoxLayout;

namespace varnu {

class AppModel;

// The scrolling page of one settings tab: a column 32 pt apart, at most 560 wide and kept
// to the leading side, on bgSoft with the page glow. It holds what every tab does the same
// way: what it is built with, the place of a page that needs the signed-in person, and the
// small layout helpers.
class SettingsPane : public BillingPane {
    Q_OBJECT
public:
    explicit SettingsPane(SettingsPaneContext& context, QWidget* parent = nullptr);

    // Ready or reconnecting: the phases in which a tab shows its content.
    static bool signedInPhase(const AppModel& app);
    // A vertical layout on `widget` with no margins and `spacing` between its items.
    static QVBoxLayout* columnOf(QWidget* widget, int spacing);

protected:
    // Shows the page's needs-session placeholder when `signedIn` is false (made again when
    // the app starts or stops launching; its "Try again" reloads the app model) and hides it
    // otherwise. Returns `signedIn`, so a tab shows its content exactly when this is true.
    bool followSession(bool signedIn, const QString& placeholderName = {});

    SettingsPaneContext& m_context;

private:
    QPointer<QWidget> m_needsSession;
    bool m_needsSessionLaunching = false;
};

}  // namespace varnu
