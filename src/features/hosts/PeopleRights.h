#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "features/hosts/HostsNotice.h"
#include "wire/WireAgentUsers.h"

namespace varnu {

// Who may do what in the people section of a host, from whether the host is the
// organisation's own and whether the signed-in account may administer it (an absent
// answer never forbids).
struct PeopleRights {
    enum class Access { otherOrganisation, notAdministrator, manage };

    bool reload = false;        // "Reload"
    bool showsFailure = false;  // a failed load replaces the rows
    bool showsEmpty = false;    // "Nobody is mapped here yet…"
    bool rowButtons = false;    // approve, deny, suspend, restore, remove
    bool loadsInvites = false;  // the invitations are loaded when the section appears
    Access access = Access::manage;

    bool operator==(const PeopleRights&) const = default;
    static PeopleRights of(std::optional<bool> hostIsOwn, std::optional<bool> canAdminister);

    // A row's buttons by status: (title, operation).
    enum class Op { approve, deny, suspend, restore, remove };
    static QList<Op> buttons(const QString& status);
    static QString title(Op op);
    // The status label of a row: the known statuses in words, any other as received.
    static QString statusLabel(const QString& status);
};

}  // namespace varnu
