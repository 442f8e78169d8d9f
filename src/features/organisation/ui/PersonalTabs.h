#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "features/settings/ui/SettingsPane.h"

namespace varnu {

class SettingsChoiceRow;
class SettingsDestructiveButton;
class SettingsFieldRow;
class SettingsInkButton;
class SettingsNotice;
class SettingsQuietButton;
class SheetHost;
class ThemedLabel;

// The agents tab: the Cursor API key the service keeps for the person (saved, replaced,
// removed; only its last characters are ever shown) and how the other CLIs sign in. The
// busy states are the settings model's, so they outlive the pane.
class AgentsTab : public SettingsPane {
    Q_OBJECT
public:
    explicit AgentsTab(SettingsPaneContext& context, QWidget* parent = nullptr);
    static QUrl cursorLoginDocs();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void refresh();
    void confirmRemoval();

    QWidget* m_signedIn = nullptr;
    QWidget* m_state = nullptr;
    QString m_stateKey;
    SettingsFieldRow* m_key = nullptr;
    SettingsFieldRow* m_replaceKey = nullptr;
    SettingsNotice* m_error = nullptr;
    SettingsInkButton* m_save = nullptr;
    SettingsDestructiveButton* m_remove = nullptr;
    ThemedLabel* m_saved = nullptr;
    QPointer<SheetHost> m_alert;
};

// The appearance tab: light, dark or the system's look on this computer, the terminal
// colours the service keeps for new workspaces (written when a look is picked, or on
// demand), and this computer's own rows (opening at login, the tray icon, notifications).
class AppearanceTab : public SettingsPane {
    Q_OBJECT
public:
    explicit AppearanceTab(SettingsPaneContext& context, QWidget* parent = nullptr);

private:
    void refresh();
    void select(int mode);
    void push(bool dark);

    SettingsChoiceRow* m_rows[3] = {};
    ThemedLabel* m_systemLine = nullptr;
    QWidget* m_terminal = nullptr;
    QString m_terminalKey;
};

// The danger zone: deleting the person's own account behind the typed word DELETE and a
// last question, with what goes with it said first.
class DangerZoneTab : public SettingsPane {
    Q_OBJECT
public:
    explicit DangerZoneTab(SettingsPaneContext& context, QWidget* parent = nullptr);

private:
    void follow();
    void refresh();
    void confirm();

    QWidget* m_content = nullptr;
    QString m_contentKey;
    SettingsFieldRow* m_typed = nullptr;
    QString m_typedText;
    QPointer<SheetHost> m_alert;
};

}  // namespace varnu
