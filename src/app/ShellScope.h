#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "features/settings/SettingsTab.h"

namespace varnu {

class ActivityModel;
class HostsModel;
class InvitesModel;
class NewsModel;
class OrganisationModel;
class SessionControlsModel;
class SettingsModel;
class SettingsSelection;
class ShellCoordinator;
class TabsModel;
class TeamModel;
class TranscriptSharesModel;
class UploadStore;
struct AppContext;

// The models of one main window shell, which live exactly as long as the shell: the tabs, the
// coordinator that keeps them in step with the app model, the organisation's hosts store
// (polled for the scope's whole life), the settings selection and the models of the settings
// tabs; and the app's stores the shell shows: the news (attached and loaded with the shell),
// the conversation shares (polled while the shell is up, emptied for another person) and the
// uploads, whose queues the workspace pages are given. The settings models hold what a person
// started (a leave, a rename, an invitation) and what was loaded: leaving the settings for a
// workspace and coming back finds the same call still running, never room for a second one.
// They are the signed-in person's: when another person (or nobody) is signed in they are made
// anew and `personChanged` says so.
//
// Made by the composition root (`AppServices::makeShellScope`) and owned by the shell view.
class ShellScope : public QObject {
    Q_OBJECT
public:
    ShellScope(AppContext& app, SessionControlsModel& controls, NewsModel& news,
               TranscriptSharesModel& shares, UploadStore& uploads, QObject* parent = nullptr);
    ~ShellScope() override;

    AppContext& app() const { return m_app; }
    SessionControlsModel& sessionControls() const { return m_controls; }
    TabsModel& tabs() const { return *m_tabs; }
    ShellCoordinator& coordinator() const { return *m_coordinator; }
    HostsModel& hosts() const { return *m_hosts; }
    SettingsSelection& settingsSelection() const { return *m_settingsSelection; }
    NewsModel& news() const { return m_news; }
    TranscriptSharesModel& shares() const { return m_shares; }
    UploadStore& uploads() const { return m_uploads; }

    // The signed-in person's settings models; each is made again for another person.
    SettingsModel& settings() const;
    OrganisationModel& organisation() const;
    ActivityModel& activity() const;
    TeamModel& team() const;
    InvitesModel& invites() const;

    // The settings become the active tab, on `tab` when one is given (else the tab last
    // shown).
    void openSettings(std::optional<SettingsTab> tab = std::nullopt);

Q_SIGNALS:
    // The settings models were made again for another person (or for nobody): whatever
    // showed the old ones must be made again.
    void personChanged();

private:
    struct Person;
    std::unique_ptr<Person> makePerson() const;

    AppContext& m_app;
    SessionControlsModel& m_controls;
    NewsModel& m_news;
    TranscriptSharesModel& m_shares;
    UploadStore& m_uploads;
    std::unique_ptr<TabsModel> m_tabs;
    std::unique_ptr<SettingsSelection> m_settingsSelection;
    std::unique_ptr<HostsModel> m_hosts;
    std::unique_ptr<Person> m_person;
    std::unique_ptr<ShellCoordinator> m_coordinator;
};

}  // namespace varnu
