#pragma once

#include <QPointer>
#include <memory>

#include "design/ui/SheetHost.h"
#include "features/settings/PasswordChange.h"
#include "features/settings/ui/SettingsPane.h"

namespace varnu {

class E2EEncryptionSectionsModel;
class SettingsFieldRow;
class SettingsInkButton;
class SettingsNotice;
class SettingsQuietButton;

class SignInMethods;
class ThemedLabel;

// The security tab: the password, the sign-in methods, the device keys, signing out every
// other session and this computer's encryption sections. Every call goes through the
// settings model, whose state says what is running; what is typed lives here.
class SecurityTab : public SettingsPane {
    Q_OBJECT
public:
    explicit SecurityTab(SettingsPaneContext& context, QWidget* parent = nullptr);
    ~SecurityTab() override;

    const PasswordChange& password() const { return m_password; }
    SheetHost* signOutAlert() const { return m_alert; }
    SignInMethods* signInMethods() const { return m_methods; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void build();
    void refresh();
    void changePassword();
    void askSignOutOthers();

    PasswordChange m_password;
    QWidget* m_groups = nullptr;
    SettingsFieldRow* m_current = nullptr;
    SettingsFieldRow* m_new = nullptr;
    SettingsFieldRow* m_repeat = nullptr;
    SettingsNotice* m_mismatch = nullptr;
    SettingsNotice* m_length = nullptr;
    SettingsNotice* m_passwordError = nullptr;
    SettingsInkButton* m_change = nullptr;
    ThemedLabel* m_changed = nullptr;
    SettingsNotice* m_othersError = nullptr;
    QWidget* m_othersDone = nullptr;
    SettingsQuietButton* m_signOutOthers = nullptr;
    SignInMethods* m_methods = nullptr;
    std::unique_ptr<E2EEncryptionSectionsModel> m_encryption;
    QPointer<SheetHost> m_alert;
};

}  // namespace varnu
