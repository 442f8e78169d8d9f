/*
 * Derives what the people section offers from two optional answers, and maps a row's status text
 * to its buttons and label. The flags and the access level are set together in of(), so they
 * agree; buttons() yields operations that title() puts into words.
 */
#include "features/hosts/PeopleRights.h"

namespace varnu {

PeopleRights PeopleRights::of(std::optional<bool> hostIsOwn, std::optional<bool> canAdminister) {
    PeopleRights r;
    // With both answers absent every flag is on and access is manage.
    const bool own = hostIsOwn.value_or(true);
    const bool admin = canAdminister.value_or(true);
    r.reload = own;
    r.showsFailure = own;
    r.showsEmpty = own;
    r.rowButtons = own && admin;
    r.loadsInvites = own && admin;
    // Ownership is judged first: an administrator still gets otherOrganisation on a host that is
    // not the organisation's own.
    r.access =
        !own ? Access::otherOrganisation : (admin ? Access::manage : Access::notAdministrator);
    return r;
}

QList<PeopleRights::Op> PeopleRights::buttons(const QString& status) {
    if (status == QLatin1String("pending"))
        return {Op::approve, Op::deny};
    if (status == QLatin1String("active"))
        return {Op::suspend, Op::remove};
    if (status == QLatin1String("disabled"))
        return {Op::restore, Op::remove};
    // A status not known here can still be removed.
    return {Op::remove};
}

QString PeopleRights::title(Op op) {
    switch (op) {
        case Op::approve:
            return QStringLiteral("Approve");
        case Op::deny:
            return QStringLiteral("Deny");
        case Op::suspend:
            return QStringLiteral("Suspend");
        case Op::restore:
            return QStringLiteral("Restore");
        case Op::remove:
            return QStringLiteral("Remove");
    }
    return {};
}

QString PeopleRights::statusLabel(const QString& status) {
    if (status == QLatin1String("pending"))
        return QStringLiteral("waiting for approval");
    if (status == QLatin1String("active"))
        return QStringLiteral("approved");
    if (status == QLatin1String("disabled"))
        return QStringLiteral("suspended");
    return status;
}

}  // namespace varnu
