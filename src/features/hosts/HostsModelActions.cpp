// The per-host actions on the host itself: agent updates, tokens, removing, disconnecting
// and leaving, ping, nickname and device codes.
#include "features/hosts/HostsModel.h"
#include "features/hosts/HostsTexts.h"
#include "state/AppModel.h"
#include "state/NavigationData.h"
#include "wire/WireErrorCode.h"

namespace varnu {

namespace {
// A ping the agent did not answer comes back 2xx with `ok` false: that is a failed ping.
QCoro::Task<HostPingResponse> pingAnswered(QCoro::Task<HostPingResponse> send) {
    // The answer is awaited inside the task that ping passes to perform, so the throw below leaves
    // through that task, and the outcome with its numbers is built from real answers only.
    HostPingResponse answer = co_await std::move(send);
    if (!answer.ok)
        throw HostsFailure::other(QStringLiteral("The agent didn't answer the ping."));
    co_return answer;
}

// An approval answered with `ok` false approved nothing.
QCoro::Task<ApproveDeviceResponse> approvalGranted(QCoro::Task<ApproveDeviceResponse> send) {
    // Same wrapping as for the ping: an answer with `ok` false becomes a failure, so
    // approveDeviceCode can decide by result.ok() alone and does not start its follow-up for a
    // code that was refused.
    ApproveDeviceResponse answer = co_await std::move(send);
    if (!answer.ok)
        throw HostsFailure::other(
            QStringLiteral("Varnu didn't approve this code. Check it and try again."));
    co_return answer;
}

// The kind is tested first, so the wire code is looked at for api failures only; a failure made
// with HostsFailure::other does not match here unless its kind is api.
bool hasCode(const HostsFailure& failure, WireErrorCode::Case c) {
    return failure.kind == HostsFailure::Kind::api && WireErrorCode(failure.code()).kind() == c;
}
}  // namespace

// Agent updates.

QCoro::Task<> HostsModel::updateAgent(AgentHost host) {
    if (isUpgrading(host))
        co_return;
    // The model can be destroyed while this coroutine is suspended. QPointer then reads as null,
    // which is why `self` is tested after an await before members are used again. The host is
    // taken by value for the same reason: a reference could outlive its list.
    QPointer<HostsModel> self(this);
    // One key serves both the first request and the forced one, so the two count as the same task
    // for this host.
    const HostsTask key{HostsTask::Kind::upgrade, host.id, {}};
    const QString id = host.id;
    // The first request is sent without force, which gives the server the chance to refuse while
    // workspaces are live. The forced form is sent further down, after the user has agreed.
    QCoro::Task<HostsResult<HostsDone>> first = perform<HostsDone>(
        key, kDeadline, [id](const HostsCalls& calls) { return calls.upgrade(id, false); });
    HostsResult<HostsDone> result = co_await std::move(first);
    if (!self || result.cancelled())
        co_return;
    if (result.ok()) {
        acceptedUpdate(host);
        co_return;
    }
    const HostsFailure& failure = *result.failure;
    // An unauthorised answer ends the update without a message from here; the other failures are
    // either worded here, passed to report or turned into a question.
    if (failure.isUnauthorised())
        co_return;
    if (hasCode(failure, WireErrorCode::agentNotConnected)) {
        post(host.id,
             QStringLiteral("The agent is offline — it must be online to receive the update."),
             HostsTone::failed);
        co_return;
    }
    // Past this test a single case remains, the refusal because of live workspaces. A new error
    // code that needs its own handling has to be tested above, or report will take it.
    if (!hasCode(failure, WireErrorCode::hasLiveWorkspaces)) {
        report(failure, host.id);
        co_return;
    }
    // The count in the error body is optional, so it is kept apart from the number of workspaces
    // known locally until the two can be compared.
    std::optional<qint64> serverCount;
    if (failure.error->body)
        serverCount = failure.error->body->count;
    // The app state is reloaded before the question is built, because liveWorkspaces is read right
    // after it and would otherwise describe the state from before the refusal.
    QCoro::Task<> reload = reloadApp();
    co_await std::move(reload);
    if (!self)
        co_return;
    const QList<Workspace> live = liveWorkspaces(host.id);
    // The server's count wins over the local list: if it reports 3 and the list holds 2, the
    // question is given 3 together with those 2 workspaces. Without a count it is given 2.
    const qint64 n = serverCount.value_or(live.size());
    QCoro::Task<bool> asking = confirm(HostsTexts::updateAnyway(host, n, live));
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return;
    // There is no second question. If the forced request fails too, even with the same code, the
    // failure goes to report.
    QCoro::Task<HostsResult<HostsDone>> forced = perform<HostsDone>(
        key, kDeadline, [id](const HostsCalls& calls) { return calls.upgrade(id, true); });
    HostsResult<HostsDone> second = co_await std::move(forced);
    if (!self || second.cancelled())
        co_return;
    if (second.ok())
        acceptedUpdate(host);
    else
        report(*second.failure, host.id);
}

void HostsModel::acceptedUpdate(const AgentHost& host) {
    post(host.id,
         QStringLiteral("Update requested. The agent restarts on its own; the new build appears "
                        "here once it reports in."),
         HostsTone::waiting);
    expectChangeFor(std::chrono::seconds(180));
    // The watch records the build the host had when the update was asked for, and ends 180 seconds
    // from now, the same span as expectChangeFor above. If one of the two spans is changed, the
    // other should follow. A further accepted update for the host replaces the entry and starts
    // the time anew.
    m_upgradeWatch.insert(host.id, UpgradeWatch{host.agentBuild, m_clock.now().addSecs(180)});
    emitField(&HostsModel::upgradeWatchChanged);
}

// Enrolment and join tokens.

QCoro::Task<HostsResult<AgentTokenResponse>> HostsModel::mintEnrollmentToken() {
    QPointer<HostsModel> self(this);
    // The key carries no host id, because enrolment concerns a machine that has no entry yet.
    QCoro::Task<HostsResult<AgentTokenResponse>> minting = perform<AgentTokenResponse>(
        HostsTask{HostsTask::Kind::enrollToken, {}, {}}, kDeadline,
        [](const HostsCalls& calls) { return calls.mintEnrollmentToken(); });
    HostsResult<AgentTokenResponse> result = co_await std::move(minting);
    // The result goes back to the caller even when the model is gone; `self` is needed just for
    // the wait for a new host. Failures are returned without a message, so showing them is up to
    // the caller.
    if (self && result.ok())
        expectChangeFor(std::chrono::seconds(300));
    co_return result;
}

QCoro::Task<HostsResult<AgentTokenResponse>> HostsModel::mintJoinToken(AgentHost host) {
    QPointer<HostsModel> self(this);
    const QString id = host.id;
    // Unlike enrolment, this token belongs to an existing host, so its id is part of the key and
    // of the request.
    QCoro::Task<HostsResult<AgentTokenResponse>> minting = perform<AgentTokenResponse>(
        HostsTask{HostsTask::Kind::joinToken, id, {}}, kDeadline,
        [id](const HostsCalls& calls) { return calls.mintJoinToken(id); });
    HostsResult<AgentTokenResponse> result = co_await std::move(minting);
    if (self && result.ok())
        expectChangeFor(std::chrono::seconds(300));
    co_return result;
}

// Removing, disconnecting and leaving.

QCoro::Task<> HostsModel::remove(AgentHost host) {
    QPointer<HostsModel> self(this);
    // Reloading first makes the question list the workspaces the host has now. The later steps run
    // only after a yes.
    QCoro::Task<> reload = reloadApp();
    co_await std::move(reload);
    if (!self)
        co_return;
    QCoro::Task<bool> asking = confirm(HostsTexts::removeHost(host, workspaces(host.id)));
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return;
    const QString id = host.id;
    const QString name = hostDisplayName(host);
    QCoro::Task<bool> acting = act<HostsDone>(
        HostsTask{HostsTask::Kind::remove, id, {}}, kDeadline,
        [id](const HostsCalls& calls) { return calls.remove(id); }, id,
        [this, id, name](HostsDone&) {
            // The message is tied to no host, since the host it speaks of leaves the list in the
            // next step.
            post(std::nullopt, QStringLiteral("%1 removed.").arg(name), HostsTone::done);
            // Off the list at once; the refresh that follows confirms it.
            QList<AgentHost> rest = hosts().toList();
            rest.removeIf([&id](const AgentHost& h) { return h.id == id; });
            // The shortened copy is published with the current account and the app's load ticket,
            // or ticket 0 when there is no app model.
            publishHosts(std::move(rest), accountOfApp(), m_app ? m_app->loadTicket() : 0);
        },
        Reloads{});
    co_await std::move(acting);
}

QCoro::Task<> HostsModel::revokeToken(AgentHost host) {
    QPointer<HostsModel> self(this);
    // No reload is needed before this question, as its text is built from the host alone and names
    // no workspaces.
    QCoro::Task<bool> asking = confirm(HostsTexts::revokeHost(host));
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return;
    const QString id = host.id;
    const QString hostname = host.hostname;
    QCoro::Task<bool> acting = act<HostsDone>(
        HostsTask{HostsTask::Kind::revoke, id, {}}, kDeadline,
        [id](const HostsCalls& calls) { return calls.revoke(id); }, id,
        [this, id, hostname](HostsDone&) {
            // The host stays in the list after a revoke, so the message is attached to it and uses
            // the waiting tone: someone still has to log in on the machine.
            post(id,
                 QStringLiteral("Token revoked. Run varnu-agent login on %1 to reconnect it.")
                     .arg(hostname),
                 HostsTone::waiting);
            expectChangeFor(std::chrono::seconds(60));
        },
        Reloads{});
    co_await std::move(acting);
}

QCoro::Task<> HostsModel::leaveMachine(AgentHost host) {
    QPointer<HostsModel> self(this);
    QCoro::Task<bool> asking = confirm(HostsTexts::leaveHost(host));
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return;
    const QString id = host.id;
    // The answer to leaving may be empty and still be a success, so the optional is handed on as
    // it is and HostsTexts::leftHost picks the words for both cases.
    QCoro::Task<bool> acting = act<std::optional<LeaveHostResponse>>(
        HostsTask{HostsTask::Kind::leave, id, {}}, kDeadline,
        [id](const HostsCalls& calls) { return calls.leave(id); }, id,
        [this, host](std::optional<LeaveHostResponse>& left) {
            setNotice(HostsTexts::leftHost(host, left));
        },
        Reloads{});
    co_await std::move(acting);
}

// Ping.

QCoro::Task<> HostsModel::ping(AgentHost host) {
    QPointer<HostsModel> self(this);
    const QString id = host.id;
    QCoro::Task<HostsResult<HostPingResponse>> pinging = perform<HostPingResponse>(
        HostsTask{HostsTask::Kind::ping, id, {}}, kSlowDeadline,
        [id](const HostsCalls& calls) { return pingAnswered(calls.ping(id)); });
    HostsResult<HostPingResponse> result = co_await std::move(pinging);
    if (!self || result.cancelled())
        co_return;
    PingOutcome outcome;
    // The time is taken after the answer or failure has arrived, not when the ping was sent, and
    // is stored for both.
    outcome.at = m_clock.now();
    if (result.ok()) {
        outcome.rttMs = result.value->rttMs;
        outcome.skewMs = result.value->clockSkewMs;
    } else {
        // Leaving here keeps the outcome of an earlier ping in place, as nothing has been written
        // to m_pings yet. A cancelled ping does the same above.
        if (result.failure->isUnauthorised())
            co_return;
        outcome.failure = result.failure->text();
    }
    // One outcome is held per host, so a failed ping replaces the round trip and skew of the one
    // before it.
    m_pings.insert(id, outcome);
    emitField(&HostsModel::pingsChanged);
}

// Nickname.

QCoro::Task<> HostsModel::rename(AgentHost host, std::optional<QString> nickname) {
    // A blank nickname means none: "  web " is sent as "web", while "   " becomes nullopt, which
    // clears the nickname. The success message makes the same distinction, so it must use this
    // trimmed value.
    if (nickname) {
        nickname = nickname->trimmed();
        if (nickname->isEmpty())
            nickname.reset();
    }
    const QString id = host.id;
    const QString hostname = host.hostname;
    QCoro::Task<bool> acting = act<HostsDone>(
        HostsTask{HostsTask::Kind::rename, id, {}}, kDeadline,
        [id, nickname](const HostsCalls& calls) { return calls.rename(id, nickname); }, id,
        [this, id, nickname, hostname](HostsDone&) {
            post(id,
                 nickname ? QStringLiteral("Renamed to %1.").arg(*nickname)
                          : QStringLiteral("Nickname cleared — this machine shows as %1 again.")
                                .arg(hostname),
                 HostsTone::done);
        },
        Reloads{});
    co_await std::move(acting);
}

// Device codes.

QCoro::Task<HostsResult<DeviceCodePeekResponse>> HostsModel::peekDeviceCode(QString code) {
    // No QPointer is needed, because nothing of the model is used after the await; the result is
    // passed on as it came.
    QCoro::Task<HostsResult<DeviceCodePeekResponse>> peeking = perform<DeviceCodePeekResponse>(
        HostsTask{HostsTask::Kind::devicePeek, {}, {}}, kDeadline,
        [code](const HostsCalls& calls) { return calls.peekDeviceCode(code); });
    co_return co_await std::move(peeking);
}

QCoro::Task<HostsResult<ApproveDeviceResponse>> HostsModel::approveDeviceCode(QString code) {
    QPointer<HostsModel> self(this);
    QCoro::Task<HostsResult<ApproveDeviceResponse>> approving = perform<ApproveDeviceResponse>(
        HostsTask{HostsTask::Kind::deviceApprove, {}, {}}, kSlowDeadline,
        [code](const HostsCalls& calls) { return approvalGranted(calls.approveDeviceCode(code)); });
    HostsResult<ApproveDeviceResponse> result = co_await std::move(approving);
    // A refused or failed approval goes back to the caller without a message and without the
    // follow-up below.
    if (!self || !result.ok())
        co_return result;
    expectChangeFor(std::chrono::seconds(120));
    // The caller gets the result only after the follow-up has finished. The result lives in this
    // coroutine, so it can be returned without testing `self` again.
    QCoro::Task<> following = follow(Reloads{});
    co_await std::move(following);
    co_return result;
}

}  // namespace varnu
