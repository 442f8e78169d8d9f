// The people on a host: mappings to UNIX users, candidates, manual mapping and e-mail
// invitations.
#include <QCollator>
#include <algorithm>

#include "features/hosts/HostsModel.h"
#include "platform/Worker.h"
#include "state/AppModel.h"
#include "state/NavigationData.h"
#include "wire/WireAgentHosts.h"

namespace varnu {

namespace {
// Gives the order of the groups in the people list: requests that wait for a decision come first,
// then active people, then suspended ones.
int statusRank(const QString& status) {
    if (status == QLatin1String("pending"))
        return 0;
    if (status == QLatin1String("active"))
        return 1;
    if (status == QLatin1String("disabled"))
        return 2;
    // A status this code does not know sorts last instead of being dropped.
    return 3;
}

QString arg(QString text, std::initializer_list<QString> values) {
    // One pass over the pattern, so a value that itself holds "%1" stays as written.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1].isDigit()) {
            // "%1" is index 0. "%0" gives -1 and fails the range test below, so it stays in the
            // text, as does a number beyond the values given. One digit is read: "%12" is the
            // first value followed by "2".
            const qsizetype n = text[i + 1].digitValue() - 1;
            if (n >= 0 && size_t(n) < values.size()) {
                out += *(values.begin() + n);
                // Steps over the digit; the loop's own increment then moves past it. With the
                // values "a%2" and "web", "Approve %1 on %2?" becomes "Approve a%2 on web?".
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
}  // namespace

// Works on its own copy of the rows with its own collator and uses no state of the model, which
// lets sortedPeopleOf run it on a worker.
QList<AgentUserRow> HostsModel::sortedPeople(QList<AgentUserRow> rows) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Status decides before the address, so a pending zoe@ stands above an active ann@. The sort
    // is stable: rows with the same status whose addresses compare equal, such as two that differ
    // just in case, keep the order of the answer.
    std::stable_sort(rows.begin(), rows.end(), [&](const AgentUserRow& a, const AgentUserRow& b) {
        const int ra = statusRank(a.status);
        const int rb = statusRank(b.status);
        if (ra != rb)
            return ra < rb;
        return collator.compare(a.email, b.email) < 0;
    });
    return rows;
}

namespace {
// From this many people on, a list is sorted on a worker: ten thousand e-mail addresses
// compared by the locale's rules take the UI thread a frame and more, while handing a few
// people over costs more than sorting them.
constexpr std::size_t kPeopleSortedAside = 500;

// The people of an answer in their order.
QCoro::Task<QList<AgentUserRow>> sortedPeopleOf(QCoro::Task<AgentUsersResponse> reading) {
    AgentUsersResponse answer = co_await std::move(reading);
    // 499 people are sorted right here, 500 already go to the worker. Both ways use the same sort,
    // so the limit affects the cost and not the order.
    if (answer.users.size() < kPeopleSortedAside)
        co_return HostsModel::sortedPeople(
            QList<AgentUserRow>(std::make_move_iterator(answer.users.begin()),
                                std::make_move_iterator(answer.users.end())));
    // The rows are moved into the closure and moved out again when it runs, which is why the
    // lambda is mutable. `answer.users` must not be used after this point.
    QCoro::Task<QList<AgentUserRow>> sorting =
        onWorker<QList<AgentUserRow>>([users = std::move(answer.users)]() mutable {
            return HostsModel::sortedPeople(QList<AgentUserRow>(
                std::make_move_iterator(users.begin()), std::make_move_iterator(users.end())));
        });
    co_return co_await std::move(sorting);
}
}  // namespace

QCoro::Task<> HostsModel::loadUsers(QString hostId, bool force) {
    if (!force && m_users.value(hostId).loaded)
        co_return;
    // Sorting is part of the task given to loadDetail, so the rows arrive in their final order and
    // the state takes them over unchanged.
    QCoro::Task<> loading = loadDetail<QList<AgentUserRow>, UsersState>(
        HostsTask{HostsTask::Kind::users, hostId, {}}, kDeadline,
        [hostId](const HostsCalls& calls) { return sortedPeopleOf(calls.users(hostId)); },
        &HostsModel::m_users,
        [](UsersState& state, QList<AgentUserRow>& answer) { state.rows = std::move(answer); },
        &HostsFailure::text, &HostsModel::usersChanged);
    co_await std::move(loading);
}

QCoro::Task<> HostsModel::loadCandidates(QString hostId, bool force) {
    // Candidates share the UsersState of the host with its people but have their own loaded flag,
    // so loading one does not count as loading the other.
    if (!force && m_users.value(hostId).candidatesLoaded)
        co_return;
    QPointer<HostsModel> self(this);
    QCoro::Task<HostsResult<AgentUserCandidatesResponse>> loading =
        perform<AgentUserCandidatesResponse>(
            HostsTask{HostsTask::Kind::candidates, hostId, {}}, kDeadline,
            [hostId](const HostsCalls& calls) { return calls.candidates(hostId); });
    HostsResult<AgentUserCandidatesResponse> result = co_await std::move(loading);
    if (!self || result.cancelled())
        co_return;
    // The state is read after the await on purpose. A copy taken before it would put old rows back
    // if loadUsers had finished in between.
    UsersState state = m_users.value(hostId);
    // A failure keeps the candidates already there and leaves the flag as it was, so a first load
    // that failed is tried again by the next call, even without force.
    if (result.ok()) {
        state.candidates = QList<AgentUserCandidate>(result.value->candidates.begin(),
                                                     result.value->candidates.end());
        state.candidatesLoaded = true;
    }
    m_users.insert(hostId, state);
    emitField(&HostsModel::usersChanged);
}

QCoro::Task<> HostsModel::setStatus(QString status, AgentUserRow row, AgentHost host,
                                    QString success) {
    // Approve, suspend and restore all end here and differ in status and success text. The request
    // names the person by user id, whereas the task key uses the id of the row. People are read
    // again with force, as the unforced load would return at once.
    const QString hostId = host.id;
    const QString userId = row.userId;
    QCoro::Task<bool> acting = act<HostsDone>(
        HostsTask{HostsTask::Kind::userStatus, hostId, row.id}, kDeadline,
        [hostId, userId, status](const HostsCalls& calls) {
            return calls.setUserStatus(hostId, userId, status);
        },
        hostId, [this, hostId, success](HostsDone&) { post(hostId, success, HostsTone::done); },
        Reloads{{[this, hostId] { return loadUsers(hostId, true); }}});
    co_await std::move(acting);
}

QCoro::Task<> HostsModel::removeRow(AgentUserRow row, AgentHost host, QString success) {
    // Deny and removeMapping both end here. The row id names the mapping in the request as well,
    // unlike in setStatus. Candidates are read again along with the people, because a mapping that
    // goes away can change who is left to map.
    const QString hostId = host.id;
    const QString rowId = row.id;
    QCoro::Task<bool> acting = act<HostsDone>(
        HostsTask{HostsTask::Kind::userRemove, hostId, rowId}, kDeadline,
        [hostId, rowId](const HostsCalls& calls) { return calls.removeUser(hostId, rowId); },
        hostId, [this, hostId, success](HostsDone&) { post(hostId, success, HostsTone::done); },
        Reloads{{[this, hostId] { return loadUsers(hostId, true); },
                 [this, hostId] { return loadCandidates(hostId, true); }}});
    co_await std::move(acting);
}

QCoro::Task<> HostsModel::approve(AgentUserRow row, AgentHost host) {
    const QString name = hostDisplayName(host);
    // Either sign is enough: an account with uid 0 under another name has the same rights as root
    // and must bring up the same warning.
    const bool root = row.unixUid == 0 || row.unixUsername == QLatin1String("root");
    // The local arg helper is used because display names and addresses are other people's text,
    // and a "%2" inside one must not be filled in by a later value.
    QString message =
        arg(QStringLiteral("%1 proved they are %2 (uid %3) on %4 by running the join command "
                           "as that UNIX user. Approving confirms that is really them — it "
                           "does not create a UNIX account, and it does not change which one "
                           "they use."),
            {row.displayName.value_or(row.email), row.unixUsername, QString::number(row.unixUid),
             name});
    if (root)
        message += QStringLiteral(
            "\n\nThat UNIX user is root. Everything they open on this machine will run as root "
            "and every file it writes will be root-owned, which is usually not what anyone "
            "wants.");
    // The last field follows `root`, so an ordinary approval is asked differently from one that
    // hands out root. The other questions in these flows set it to true.
    HostsConfirmation question{{},
                               arg(QStringLiteral("Approve %1 on %2?"), {row.email, name}),
                               message,
                               QStringLiteral("Approve"),
                               root};
    const QString success =
        arg(QStringLiteral("%1 can now work on %2 as %3."), {row.email, name, row.unixUsername});
    // The action is handed over together with its question and runs later, so the lambda copies
    // the row, the host and the text instead of referring to them.
    QCoro::Task<> asking = askThen(question, [this, row, host, success] {
        return setStatus(QStringLiteral("active"), row, host, success);
    });
    co_await std::move(asking);
}

QCoro::Task<> HostsModel::deny(AgentUserRow row, AgentHost host) {
    HostsConfirmation question{
        {},
        arg(QStringLiteral("Deny %1 on %2?"), {row.email, hostDisplayName(host)}),
        QStringLiteral("Their request is removed. They can run varnu-agent join on the machine "
                       "again later if they should have access after all — denying is not a "
                       "block."),
        QStringLiteral("Deny"),
        true};
    const QString success = arg(QStringLiteral("Request from %1 denied."), {row.email});
    // Denying sends the same request as removing a mapping; what differs is the wording, which
    // speaks of a request because the person was not let in yet.
    QCoro::Task<> asking =
        askThen(question, [this, row, host, success] { return removeRow(row, host, success); });
    co_await std::move(asking);
}

QCoro::Task<> HostsModel::suspend(AgentUserRow row, AgentHost host) {
    const QString name = hostDisplayName(host);
    HostsConfirmation question{
        {},
        arg(QStringLiteral("Suspend %1 on %2?"), {row.email, name}),
        QStringLiteral("They stop being able to spawn, resume or attach anything on this "
                       "machine, and any terminal they have open there will refuse to "
                       "reconnect. The mapping stays, so restoring it is one click."),
        QStringLiteral("Suspend"),
        true};
    const QString success = arg(QStringLiteral("%1 is suspended on %2."), {row.email, name});
    // Suspending changes the status and keeps the row, which is what lets restore undo it. After
    // the reload, statusRank places the person below the active ones.
    QCoro::Task<> asking = askThen(question, [this, row, host, success] {
        return setStatus(QStringLiteral("disabled"), row, host, success);
    });
    co_await std::move(asking);
}

QCoro::Task<> HostsModel::restore(AgentUserRow row, AgentHost host) {
    // Restoring asks no question: it sets the same "active" status as an approval, for a mapping
    // that was there before.
    const QString success =
        arg(QStringLiteral("%1 can work on %2 again."), {row.email, hostDisplayName(host)});
    QCoro::Task<> running = setStatus(QStringLiteral("active"), row, host, success);
    co_await std::move(running);
}

QCoro::Task<> HostsModel::removeMapping(AgentUserRow row, AgentHost host) {
    const QString name = hostDisplayName(host);
    HostsConfirmation question{
        {},
        arg(QStringLiteral("Remove %1 from %2?"), {row.email, name}),
        arg(QStringLiteral("The mapping to %1 is deleted. Nothing on the machine changes — the "
                           "UNIX account stays exactly as it is — but they can no longer run "
                           "anything here until they join again and someone approves them."),
            {row.unixUsername}),
        QStringLiteral("Remove mapping"),
        true};
    const QString success =
        arg(QStringLiteral("%1 no longer has a mapping on %2."), {row.email, name});
    // This deletes the row, so restore cannot bring it back; suspend is the way to stop someone
    // for a time.
    QCoro::Task<> asking =
        askThen(question, [this, row, host, success] { return removeRow(row, host, success); });
    co_await std::move(asking);
}

QCoro::Task<bool> HostsModel::addMapping(QString userId, QString email, QString unixUsername,
                                         AgentHost host) {
    QPointer<HostsModel> self(this);
    // Trimmed before the tests below, so " root " still leads to the root question, and the
    // trimmed name is the one sent.
    const QString name = unixUsername.trimmed();
    // True does not prove that a mapping was made. It is also returned when the name is blank or
    // the root question is declined, where nothing was sent and nothing failed.
    if (name.isEmpty())
        co_return true;
    const QString hostName = hostDisplayName(host);
    if (name == QLatin1String("root")) {
        HostsConfirmation question{
            {},
            arg(QStringLiteral("Map %1 to root on %2?"), {email, hostName}),
            QStringLiteral("Every workspace they open will run as root and write root-owned "
                           "files, and their CLI has to be installed and authenticated for root "
                           "as well or nothing they start will work at all. Map them to their "
                           "own UNIX account instead unless you have a specific reason not to."),
            QStringLiteral("Map to root anyway"),
            true};
        // For root the question comes before any request; other names go straight to the request.
        QCoro::Task<bool> asking = confirm(question);
        const bool yes = co_await std::move(asking);
        if (!self || !yes)
            co_return true;
    }
    const QString hostId = host.id;
    const AddAgentUserRequest request{userId, name};
    // There is no row id yet, so the key names the host alone, and two additions on one host share
    // it.
    QCoro::Task<bool> acting = act<AddAgentUserResponse>(
        HostsTask{HostsTask::Kind::userAdd, hostId, {}}, kSlowDeadline,
        [hostId, request](const HostsCalls& calls) { return calls.addUser(hostId, request); },
        hostId,
        [this, hostId, email, name, hostName](AddAgentUserResponse& added) {
            // A warning comes with a mapping that was made, so it takes the place of the success
            // message instead of counting as a failure. The people and candidates are read again
            // in both cases.
            if (added.warning)
                post(hostId, *added.warning, HostsTone::waiting);
            else
                post(hostId,
                     arg(QStringLiteral("%1 is mapped to %2 (uid %3) on %4."),
                         {email, name, QString::number(added.unixUid), hostName}),
                     HostsTone::done);
        },
        Reloads{{[this, hostId] { return loadUsers(hostId, true); },
                 [this, hostId] { return loadCandidates(hostId, true); }}});
    // Here the result is that of the request itself, in contrast to the early returns above.
    co_return co_await std::move(acting);
}

// E-mail invitations to a host.

QCoro::Task<> HostsModel::loadInvites(QString hostId) {
    QPointer<HostsModel> self(this);
    QCoro::Task<HostsResult<AgentInvitationsResponse>> loading = perform<AgentInvitationsResponse>(
        HostsTask{HostsTask::Kind::invites, hostId, {}}, kDeadline,
        [hostId](const HostsCalls& calls) { return calls.invitations(hostId); });
    HostsResult<AgentInvitationsResponse> result = co_await std::move(loading);
    // A failed load keeps the invitations already shown: an empty list would say the host
    // has none.
    if (!self || !result.ok())
        co_return;
    // The answer replaces the whole list, so invitations that were accepted or withdrawn since
    // then disappear from it.
    m_invites.insert(hostId, QList<AgentInvitation>(result.value->invitations.begin(),
                                                    result.value->invitations.end()));
    emitField(&HostsModel::invitesChanged);
}

QCoro::Task<bool> HostsModel::sendInvite(AgentHost host, QString email, QString unixUsername) {
    const QString hostId = host.id;
    const QString hostName = hostDisplayName(host);
    const SendAgentInvitationRequest request{email, unixUsername};
    QCoro::Task<bool> acting = act<SendAgentInvitationResponse>(
        HostsTask{HostsTask::Kind::inviteSend, hostId, {}}, kSlowDeadline,
        [hostId, request](const HostsCalls& calls) {
            return calls.sendInvitation(hostId, request);
        },
        hostId,
        [this, hostId, hostName](SendAgentInvitationResponse& sent) {
            // A mail that was not sent is no failure of the request: the answer still carries a
            // link for accepting. That case goes on below, with the waiting tone, because the user
            // has to pass the link on.
            if (sent.emailSent) {
                post(hostId,
                     arg(QStringLiteral(
                             "Invitation sent to %1. Nothing changes on %2 until they accept."),
                         {sent.email, hostName}),
                     HostsTone::done);
                return;
            }
            // m_copy may be unset, and calling an empty function object would throw.
            if (m_copy)
                m_copy(sent.acceptUrl);
            post(hostId,
                 arg(QStringLiteral("Could not send the email — the invitation link is on your "
                                    "clipboard. Pass it to %1 yourself."),
                     {sent.email}),
                 HostsTone::waiting);
        },
        Reloads{{[this, hostId] { return loadInvites(hostId); }}, false});
    co_return co_await std::move(acting);
}

QCoro::Task<> HostsModel::withdrawInvite(AgentHost host, AgentInvitation invitation) {
    const QString hostId = host.id;
    const QString invitationId = invitation.id;
    const QString email = invitation.email;
    // The invitation's id is part of the key, so withdrawing two invitations of one host makes two
    // tasks. The list is then read again through loadInvites, which has no loaded flag and asks
    // the server each time.
    QCoro::Task<bool> acting = act<HostsDone>(
        HostsTask{HostsTask::Kind::inviteWithdraw, hostId, invitationId}, kDeadline,
        [hostId, invitationId](const HostsCalls& calls) {
            return calls.withdrawInvitation(hostId, invitationId);
        },
        hostId,
        [this, hostId, email](HostsDone&) {
            post(hostId, arg(QStringLiteral("The invitation to %1 was withdrawn."), {email}),
                 HostsTone::done);
        },
        Reloads{{[this, hostId] { return loadInvites(hostId); }}, false});
    co_await std::move(acting);
}

}  // namespace varnu
