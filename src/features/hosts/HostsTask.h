#pragma once

#include <QHashFunctions>
#include <QString>

namespace varnu {

// The key of one hosts request in flight. Screens read the busy set to disable the control
// of an action whose key is present; the payloads say which host (and which row,
// invitation or session) the request is about.
struct HostsTask {
    enum class Kind {
        rename,
        ping,
        upgrade,
        remove,
        revoke,
        leave,
        users,
        candidates,
        userStatus,  // host id, row id
        userRemove,  // host id, row id
        userAdd,
        invites,
        inviteSend,
        inviteWithdraw,  // host id, invitation id
        inviteAccept,    // invitation token
        roots,
        saveRoots,
        clis,
        orphans,
        closeOrphan,  // host id, workspace id
        joinToken,
        list,
        myInvites,
        enrollToken,
        devicePeek,
        deviceApprove,
    };

    Kind kind = Kind::list;
    QString id;      // the host id, or the invitation token of inviteAccept
    QString second;  // the row, invitation or workspace id of the two-part keys

    bool operator==(const HostsTask&) const = default;
};

inline size_t qHash(const HostsTask& task, size_t seed = 0) {
    return qHashMulti(seed, int(task.kind), task.id, task.second);
}

}  // namespace varnu
