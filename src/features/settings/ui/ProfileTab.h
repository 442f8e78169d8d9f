#pragma once

#include <QPointer>
#include <QWidget>

#include "features/settings/ProfileForm.h"
#include "features/settings/ui/SettingsPane.h"

namespace varnu {

class SettingsCheckbox;
class SettingsFieldRow;
class SettingsInkButton;
class SettingsNotice;
class ThemedLabel;

// The profile tab: the address signed in with, the display name, and the first and last
// name, company and role with the consent to the Terms and the Privacy Policy. The form is
// filled from the signed-in user once per person; saving never reloads the user.
class ProfileTab : public SettingsPane {
    Q_OBJECT
public:
    explicit ProfileTab(SettingsPaneContext& context, QWidget* parent = nullptr);

    const ProfileForm& form() const { return m_form; }

private:
    void follow();
    void buildForm();
    void fill();
    void refresh();

    ProfileForm m_form;
    QWidget* m_formArea = nullptr;
    ThemedLabel* m_email = nullptr;
    SettingsFieldRow* m_displayName = nullptr;
    SettingsNotice* m_nameError = nullptr;
    SettingsInkButton* m_saveName = nullptr;
    ThemedLabel* m_nameSaved = nullptr;
    SettingsFieldRow* m_first = nullptr;
    SettingsFieldRow* m_last = nullptr;
    SettingsFieldRow* m_company = nullptr;
    SettingsFieldRow* m_role = nullptr;
    QWidget* m_consentComplete = nullptr;
    QWidget* m_consentNeeded = nullptr;
    SettingsCheckbox* m_terms = nullptr;
    SettingsCheckbox* m_privacy = nullptr;
    SettingsNotice* m_profileError = nullptr;
    SettingsInkButton* m_saveProfile = nullptr;
    ThemedLabel* m_profileSaved = nullptr;
    QWidget* m_namesRequired = nullptr;
};

}  // namespace varnu
