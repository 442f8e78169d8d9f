/*
 * Boils one host down to what its sidebar row shows. The build text and the most pressing state
 * are joined into one meta line, the wash comes from a separate judgement of the same host, and
 * the right edge shows a count or a pip. That line and the wash test the host in their own order,
 * so a new state has to be added to both to show in both.
 */
#include "features/hosts/HostRowModel.h"

#include "features/hosts/HostFacts.h"
#include "state/NavigationData.h"

namespace varnu {

std::optional<HostRowModel::Meta> HostRowModel::statusPart(const AgentHost& host,
                                                           std::optional<qint64> latest) {
    if (host.unsupported.value_or(false))
        return Meta{QStringLiteral("too old to run"), HostsTone::failed};
    const QString phase = host.lastUpgradePhase.value_or(QString());
    if (phase == QLatin1String("failed"))
        return Meta{QStringLiteral("update failed"), HostsTone::failed};
    if (phase == QLatin1String("downloading"))
        return Meta{QStringLiteral("updating…"), HostsTone::waiting};
    // Tested before the connection, so an offline host with an outdated build reads "update
    // available" and not its status word.
    if (HostFacts::build(host, latest).kind == HostFacts::BuildState::Kind::outdated)
        return Meta{QStringLiteral("update available"), HostsTone::waiting};
    if (host.status != QLatin1String("online"))
        return Meta{HostFacts::statusWord(host), HostsTone::quiet};
    const HostFacts::Line identity = HostFacts::identityShort(host);
    // A quiet tone means the person's mapping needs no attention, and the row then shows no state
    // at all.
    if (identity.tone == HostsTone::quiet)
        return std::nullopt;
    return Meta{identity.text, identity.tone};
}

WorkspaceSignal HostRowModel::signalOf(const AgentHost& host) {
    if (host.unsupported.value_or(false) || host.lastUpgradePhase == QLatin1String("failed"))
        return WorkspaceSignal::Failed;
    // A host that reports no mapping for the person counts as waiting. That test has to stay ahead
    // of the two that read through youAre.
    const bool waitsForYou = host.pendingUsers > 0 ||
                             (host.agentBuild && host.updateAvailable.value_or(false)) ||
                             !host.youAre || host.youAre->status == QLatin1String("pending") ||
                             host.youAre->status == QLatin1String("disabled");
    if (waitsForYou)
        return WorkspaceSignal::Attention;
    return host.status == QLatin1String("online") ? WorkspaceSignal::Still : WorkspaceSignal::Ended;
}

HostRowModel HostRowModel::of(const AgentHost& host, std::optional<qint64> latest) {
    HostRowModel row;
    row.name = hostDisplayName(host);
    const std::optional<QString> build = HostFacts::buildText(HostFacts::build(host, latest));
    const std::optional<Meta> status = statusPart(host, latest);
    // The joined line takes the tone of the state, so a failure colours the build text as well.
    if (build && status)
        row.meta = Meta{*build + QStringLiteral(" · ") + status->text, status->tone};
    else if (build)
        row.meta = Meta{*build, HostsTone::quiet};
    else if (status)
        row.meta = status;
    row.signal = signalOf(host);
    // The count takes precedence over the pip: with 2 people pending the row says "2 waiting",
    // whatever else the host needs.
    if (host.pendingUsers >= 1) {
        row.trailing = Trailing::waiting;
        const QString count = QString::number(host.pendingUsers);
        row.waitingText = count + QStringLiteral(" waiting");
        row.waitingToolTip = count +
                             (host.pendingUsers == 1 ? QStringLiteral(" person is")
                                                     : QStringLiteral(" people are")) +
                             QStringLiteral(" waiting for access to this machine.");
    } else if (HostFacts::wantsYou(host)) {
        row.trailing = Trailing::pip;
    }
    return row;
}

}  // namespace varnu
