/*
 * Turns audit events into the words of the activity list. One fixed table maps an action to its
 * verb phrase, and the phrase lookup, the listing test and the count all read it, so a new entry
 * takes effect in all three at once. The detail line is independent of the table: it picks known
 * keys out of an event's metadata and sends numeric values through the number formatter. Apart
 * from that constant table no state is kept, so calls can come in any order.
 */
#include "features/organisation/ActivityPhrase.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <cmath>

#include "wire/JSONValue.h"

namespace varnu::ActivityPhrase {

namespace {
// Keys are matched as exact text, letter case included. A key entered twice would keep only its
// later phrase and count once.
const QHash<QString, QString>& verbs() {
    // The table is built on the first call and only read after that. Callers get a reference to
    // this one instance, so a lookup doesn't copy the entries.
    static const QHash<QString, QString> table = {
        {QStringLiteral("workspace.spawned"), QStringLiteral("started a workspace")},
        {QStringLiteral("workspace.restarted"), QStringLiteral("restarted a workspace")},
        {QStringLiteral("workspace.resumed"), QStringLiteral("resumed a workspace")},
        {QStringLiteral("workspace.renamed"), QStringLiteral("renamed a workspace")},
        {QStringLiteral("workspace.terminate.requested"), QStringLiteral("stopped a workspace")},
        {QStringLiteral("workspace.deleted"), QStringLiteral("deleted a workspace")},
        {QStringLiteral("workspace.force_deleted"), QStringLiteral("force-deleted a workspace")},
        {QStringLiteral("workspace.hooks_toggled"),
         QStringLiteral("changed workspace notifications")},
        {QStringLiteral("workspace.completed"), QStringLiteral("reported a workspace as finished")},
        {QStringLiteral("workspace.failed"), QStringLiteral("reported a workspace as failed")},
        {QStringLiteral("workspace.error"), QStringLiteral("reported an error on a workspace")},
        {QStringLiteral("repository.registered"), QStringLiteral("registered a project")},
        {QStringLiteral("repository.gc"),
         QStringLiteral("cleaned up a project nothing pointed at")},
        {QStringLiteral("agent.enrolled"), QStringLiteral("connected an agent")},
        {QStringLiteral("agent.logout"), QStringLiteral("disconnected an agent")},
        {QStringLiteral("agent.device_approved"), QStringLiteral("approved an agent device")},
        {QStringLiteral("agent.token_rotated"), QStringLiteral("rotated an agent token")},
        {QStringLiteral("agent.token_revoked"), QStringLiteral("revoked an agent token")},
        {QStringLiteral("agent.upgrade_failed"), QStringLiteral("failed to update")},
        {QStringLiteral("agent_host.renamed"), QStringLiteral("renamed an agent")},
        {QStringLiteral("agent_host.deleted"), QStringLiteral("removed an agent")},
        {QStringLiteral("agent_host.browse_roots_set"),
         QStringLiteral("changed which folders an agent can browse")},
        {QStringLiteral("agent_host.join_token_minted"),
         QStringLiteral("created an agent join link")},
        {QStringLiteral("agent_host.upgrade_requested"),
         QStringLiteral("asked an agent to update")},
        {QStringLiteral("agent_host.upgrade_forced"),
         QStringLiteral("forced an agent to update, ending its sessions")},
        {QStringLiteral("agent_user.added"), QStringLiteral("mapped a person to a UNIX user")},
        {QStringLiteral("agent_user.joined"), QStringLiteral("asked to use an agent")},
        {QStringLiteral("agent_user.approved"), QStringLiteral("approved someone on an agent")},
        {QStringLiteral("agent_user.suspended"), QStringLiteral("suspended someone on an agent")},
        {QStringLiteral("agent_user.removed"), QStringLiteral("removed a person from an agent")},
        {QStringLiteral("invitation.created"), QStringLiteral("invited someone")},
        {QStringLiteral("invitation.accepted"), QStringLiteral("accepted an invitation")},
        {QStringLiteral("invitation.revoked"), QStringLiteral("revoked an invitation")},
        {QStringLiteral("membership.role_changed"), QStringLiteral("changed someone's role")},
        {QStringLiteral("membership.removed"),
         QStringLiteral("removed someone from the organisation")},
        {QStringLiteral("membership.left"), QStringLiteral("left the organisation")},
        {QStringLiteral("account.created"), QStringLiteral("created this organisation")},
        {QStringLiteral("account.renamed"), QStringLiteral("renamed this organisation")},
        {QStringLiteral("account.deleted"), QStringLiteral("deleted this organisation")},
        {QStringLiteral("account.plan.updated"), QStringLiteral("changed the plan")},
    };
    return table;
}
}  // namespace

// The action doubles as the fallback value: "agent.logout" gives "disconnected an agent", while an
// action without an entry comes back unchanged. A caller that has to tell the two apart asks
// hasVerb.
QString verb(const QString& action) {
    return verbs().value(action, action);
}

bool hasVerb(const QString& action) {
    return verbs().contains(action);
}

int verbCount() {
    return int(verbs().size());
}

QString number(double value) {
    // The size test must come before the cast, because converting a double outside the range of
    // qint64 is undefined. The limit 9.2e18 sits just under the largest qint64, about 9.22e18. So
    // 3.0 becomes "3", while 2.5 fails the floor test and goes on to the general form below.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.2e18)
        return QString::number(qint64(value));
    // Shortest round trip; whole numbers past 64 bits keep the exponent form.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> detail(const AuditEvent& event) {
    // Metadata may be absent or may be something other than an object, such as a list or a bare
    // text. Neither has keys to look up, so both give none.
    if (!event.metadata || event.metadata->kind() != JSONValue::Kind::object)
        return std::nullopt;
    // The order here is the order of the parts in the line, whatever order the metadata has: a
    // role "admin" and a name "Ada" read "Ada · admin".
    static const char* const keys[] = {"name", "hostname", "nickname", "email", "unixUsername",
                                       "cli",  "mode",     "plan",     "role",  "path"};
    // The object is held in a local for the whole loop, since the iterators and the reference
    // taken below point into it.
    const JSONValue::Object object = event.metadata->toObject();
    QStringList taken;
    for (const char* key : keys) {
        const auto found = object.find(QLatin1String(key));
        if (found == object.end())
            continue;
        const JSONValue& v = found->second;
        // An empty text is skipped so that no separator stands beside a blank. Booleans, nulls and
        // nested values match neither branch and are skipped too, but a number is kept even when
        // it is zero.
        if (v.kind() == JSONValue::Kind::string && !v.toString().isEmpty())
            taken << v.toString();
        else if (v.kind() == JSONValue::Kind::number)
            taken << number(v.toNumber());
    }
    // None, rather than an empty text, tells the caller that there is no detail to show.
    if (taken.isEmpty())
        return std::nullopt;
    return taken.join(QStringLiteral(" · "));
}

}  // namespace varnu::ActivityPhrase
