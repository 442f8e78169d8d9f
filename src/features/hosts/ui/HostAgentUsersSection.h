#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "wire/WireAgentUsers.h"

class QWidget;

namespace varnu {

class HostPeopleList;
struct HostPageContext;

// What the person is typing in the people section of a host's page; it outlives the
// section, which is rebuilt with the page.
struct PeopleDraft {
    bool showInvite = false;
    QString inviteEmail;
    QString inviteUnix;
    bool showMapping = false;
    std::optional<AgentUserCandidate> chosen;
    QString unixUsername;
    // How far the people list had scrolled itself, and the row (by id) and control the
    // keyboard was on.
    int peopleScroll = 0;
    std::optional<QString> peopleCurrent;
    int peoplePart = -1;
    // The people list itself: a rebuilt section takes it over and shows the store's rows in
    // it, so a change repaints the rows that changed instead of laying out every row anew.
    QPointer<HostPeopleList> people;
};

// The people section of a host's page: who may run things on the host and as which UNIX
// user, the buttons that approve, deny, suspend, restore or remove a mapping, and (for an
// owner or admin of the host's own organisation) the invitation and manual-mapping blocks.
namespace HostAgentUsersSection {
// `redraw` rebuilds the page (after a panel opens or closes, or a send clears the fields);
// it may be called after the page is gone, and then does nothing.
QWidget* make(const HostPageContext& c, std::shared_ptr<PeopleDraft> draft,
              std::function<void()> redraw);
// Brings a section `make` made up to date with the store in place: its rows, their busy
// marks and "Reload". False, changing nothing, when anything else it shows has changed and
// it has to be made again.
bool refresh(QWidget* section, const HostPageContext& c);
}  // namespace HostAgentUsersSection

}  // namespace varnu
