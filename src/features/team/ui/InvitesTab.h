#pragma once

#include <QPointer>
#include <QWidget>

#include "features/settings/ui/SettingsPane.h"

class QVBoxLayout;

namespace varnu {

class InviteList;
class InvitesModel;
class SettingsFieldRow;
class SettingsInkButton;
class SettingsNotice;
class SettingsProse;
class SettingsQuietButton;
class ThemedLabel;

// The invites tab: how many personal invite codes are left, the counters, the composer (or,
// with none left, why not), the outcome of the last mint and every code issued so far.
class InvitesTab : public SettingsPane {
    Q_OBJECT
public:
    InvitesTab(SettingsPaneContext& context, InvitesModel& model, QWidget* parent = nullptr);

    // "invite left to give out" for exactly one, else "invites left to give out".
    static QString quotaWords(qint64 quota);
    // "3 issued · 1 redeemed · 2 pending"
    static QString countsLine(qint64 issued, qint64 redeemed, qint64 pending);
    static QString exhaustedSentence(bool hasPendingInvite);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void refresh();
    void buildPage();
    void rebuildPlaceholder();
    void rebuildOutcome();
    void loadIfSignedIn();

    InvitesModel& m_model;
    QVBoxLayout* m_holder = nullptr;
    QWidget* m_body = nullptr;
    QPointer<QWidget> m_placeholder;
    QString m_placeholderShown;
    QWidget* m_page = nullptr;
    ThemedLabel* m_quota = nullptr;
    ThemedLabel* m_quotaWords = nullptr;
    ThemedLabel* m_counts = nullptr;
    SettingsQuietButton* m_refresh = nullptr;
    SettingsNotice* m_refreshError = nullptr;
    QWidget* m_composer = nullptr;
    SettingsFieldRow* m_email = nullptr;
    SettingsFieldRow* m_note = nullptr;
    SettingsNotice* m_mintError = nullptr;
    SettingsInkButton* m_mint = nullptr;
    QWidget* m_exhausted = nullptr;
    SettingsProse* m_exhaustedText = nullptr;
    QVBoxLayout* m_outcomeArea = nullptr;
    QPointer<QWidget> m_outcome;
    QString m_outcomeShown;
    QWidget* m_issuedHairline = nullptr;
    QWidget* m_issued = nullptr;
    SettingsNotice* m_revokeError = nullptr;
    QVBoxLayout* m_issuedArea = nullptr;
    QPointer<InviteList> m_issuedList;
};

}  // namespace varnu
