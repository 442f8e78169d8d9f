#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "features/settings/ui/SettingsPane.h"

namespace varnu {

class OrganisationModel;
class SettingsDestructiveButton;
class SettingsFactRow;
class SettingsFieldRow;
class SettingsInkButton;
class SettingsNotice;
class SettingsQuietButton;
class SheetHost;
class ThemedLabel;

// The account tab: the current organisation (its name, renamed by an owner or an admin, id,
// creation day and suspension), leaving and deleting it, creating one when there is none,
// and switching between the person's organisations. The operations and their busy states
// are the organisation model's, so a call in flight survives the pane.
class AccountTab : public SettingsPane {
    Q_OBJECT
public:
    AccountTab(SettingsPaneContext& context, OrganisationModel& model, QWidget* parent = nullptr);

private:
    void build();
    void follow();
    void refresh();
    void refreshSwitcher();
    void confirmLeave();
    void confirmDelete();

    OrganisationModel& m_model;
    // The name field follows the organisation's id and name, never a redraw.
    QString m_seedKey;
    QString m_switcherKey;
    QWidget* m_signedIn = nullptr;
    QWidget* m_organisation = nullptr;
    QWidget* m_noOrganisation = nullptr;
    QWidget* m_switcher = nullptr;
    // Organisation.
    QWidget* m_manageName = nullptr;
    SettingsFieldRow* m_name = nullptr;
    SettingsInkButton* m_save = nullptr;
    ThemedLabel* m_saved = nullptr;
    QWidget* m_readName = nullptr;
    SettingsFactRow* m_nameFact = nullptr;
    SettingsNotice* m_renameError = nullptr;
    SettingsFactRow* m_idFact = nullptr;
    SettingsFactRow* m_createdFact = nullptr;
    SettingsNotice* m_suspension = nullptr;
    // Leaving and deleting.
    SettingsNotice* m_leaveError = nullptr;
    SettingsQuietButton* m_leave = nullptr;
    QWidget* m_deleteArea = nullptr;
    ThemedLabel* m_deleteAside = nullptr;
    SettingsDestructiveButton* m_deleteStart = nullptr;
    QWidget* m_deleteConfirm = nullptr;
    QString m_deleteConfirmFor;
    SettingsFieldRow* m_deleteTyped = nullptr;
    SettingsDestructiveButton* m_deleteConfirmButton = nullptr;
    SettingsQuietButton* m_deleteCancel = nullptr;
    SettingsNotice* m_deleteError = nullptr;
    // No organisation.
    SettingsFieldRow* m_newName = nullptr;
    SettingsNotice* m_createError = nullptr;
    SettingsInkButton* m_create = nullptr;
    QPointer<SheetHost> m_alert;
};

}  // namespace varnu
