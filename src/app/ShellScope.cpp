#include "app/ShellScope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <memory>

#include "features/hosts/HostsModel.h"
#include "features/organisation/ActivityModel.h"
#include "features/organisation/OrganisationCalls.h"
#include "features/organisation/OrganisationModel.h"
#include "features/settings/SettingsCalls.h"
#include "features/settings/SettingsModel.h"
#include "features/settings/SettingsSelection.h"
#include "features/sharing/TranscriptSharesModel.h"
#include "features/shell/ShellCoordinator.h"
#include "features/shell/TabsModel.h"
#include "features/support/NewsModel.h"
#include "features/team/InvitesModel.h"
#include "features/team/TeamCalls.h"
#include "features/team/TeamModel.h"
#include "features/uploads/UploadStore.h"
#include "platform/Cancellation.h"
#include "state/AppContext.h"
#include "state/AppModel.h"

namespace varnu {

struct ShellScope::Person {
    std::unique_ptr<SettingsModel> settings;
    std::unique_ptr<OrganisationModel> organisation;
    std::unique_ptr<ActivityModel> activity;
    std::unique_ptr<TeamModel> team;
    std::unique_ptr<InvitesModel> invites;
};

ShellScope::ShellScope(AppContext& app, SessionControlsModel& controls, NewsModel& news,
                       TranscriptSharesModel& shares, UploadStore& uploads, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_controls(controls),
      m_news(news),
      m_shares(shares),
      m_uploads(uploads) {
    m_tabs = std::make_unique<TabsModel>(app.settings);
    m_settingsSelection = std::make_unique<SettingsSelection>(app.settings);
    m_hosts = std::make_unique<HostsModel>(app.clock);
    m_hosts->attach(app.model, HostsCalls::live(app.api));
    m_hosts->setClipboard([](const QString& text) { QGuiApplication::clipboard()->setText(text); });
    m_person = makePerson();
    m_coordinator = std::make_unique<ShellCoordinator>(app, controls, *m_tabs);
    // An upload queue lives as long as its workspace's tab: closing the tab (or the workspace
    // leaving the list, which prunes it) ends the queue and what it still sends.
    connect(m_tabs.get(), &TabsModel::openChanged, this, [this] {
        QSet<QString> open;
        for (const VarnuTab& tab : m_tabs->open())
            if (tab.isWorkspace())
                open.insert(tab.payload());
        m_uploads.keepOnly(open);
    });
    // Another person's settings are not this person's: the old models go, with what they
    // had in flight, once whatever shows them has let go.
    connect(m_coordinator.get(), &ShellCoordinator::userChanged, this, [this] {
        std::shared_ptr<Person> old = std::exchange(m_person, makePerson());
        Q_EMIT personChanged();
        // A settings page left in this same turn is deleted later, and holds the old models
        // until then: they go after it, not before.
        QMetaObject::invokeMethod(
            this, [old] {}, Qt::QueuedConnection);
        // What the last person was shared goes, and the new list comes.
        if (m_app.model.me()) {
            m_shares.clear();
            detach(m_shares.refresh(), "shares refresh");
        }
    });
    // Another organisation: the hosts store has let go of the old one's machines (and of
    // what it had in flight for them), and the conversations shared with the person were
    // emptied with the old organisation's stores; both lists come at once rather than at
    // their next polls.
    connect(m_coordinator.get(), &ShellCoordinator::organisationSwitched, this, [this] {
        detach(m_hosts->refresh(), "hosts refresh");
        detach(m_shares.refresh(), "shares refresh");
    });
    detach(m_hosts->run(), "hosts polling");
    m_shares.start();
    m_news.attach();
    detach(m_news.load(false), "news load");
}

ShellScope::~ShellScope() {
    m_hosts->stopPolling();
    m_shares.stop();
}

std::unique_ptr<ShellScope::Person> ShellScope::makePerson() const {
    auto person = std::make_unique<Person>();
    AppModel& model = m_app.model;
    APIClient& api = m_app.api;
    Clock& clock = m_app.clock;
    person->settings = std::make_unique<SettingsModel>(SettingsCalls::live(api), model, clock);
    person->organisation = std::make_unique<OrganisationModel>(
        OrganisationCalls::live(api, model, clock), model, clock);
    // The activity tab's own hosts store, apart from the shell's: its user lists and
    // approvals do not wait on (or disturb) the poll behind the host screens.
    auto agents = std::make_unique<HostsModel>(clock);
    agents->attach(model, HostsCalls::live(api));
    person->activity =
        std::make_unique<ActivityModel>(ActivityCalls::live(api), std::move(agents), model, clock);
    person->team = std::make_unique<TeamModel>(TeamCalls::live(api), model, clock);
    person->invites = std::make_unique<InvitesModel>(InvitesCalls::live(api), model, clock);
    return person;
}

SettingsModel& ShellScope::settings() const {
    return *m_person->settings;
}

OrganisationModel& ShellScope::organisation() const {
    return *m_person->organisation;
}

ActivityModel& ShellScope::activity() const {
    return *m_person->activity;
}

TeamModel& ShellScope::team() const {
    return *m_person->team;
}

InvitesModel& ShellScope::invites() const {
    return *m_person->invites;
}

void ShellScope::openSettings(std::optional<SettingsTab> tab) {
    if (tab)
        m_settingsSelection->select(*tab);
    m_tabs->setActive(VarnuTab::settings());
}

}  // namespace varnu
