#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "wire/WireAgentUsers.h"

class QWidget;

namespace varnu {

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
};

// The people section of a host's page: who may run things on the host and as which UNIX
// user, the buttons that approve, deny, suspend, restore or remove a mapping, and (for an
// owner or admin of the host's own organisation) the invitation and manual-mapping blocks.
namespace HostAgentUsersSection {
// `redraw` rebuilds the page (after a panel opens or closes, or a send clears the fields);
// it may be called after the page is gone, and then does nothing.
QWidget* make(const HostPageContext& c, std::shared_ptr<PeopleDraft> draft,
              std::function<void()> redraw);
}  // namespace HostAgentUsersSection

}  // namespace varnu
