#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "features/hosts/HostFacts.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireOrphans.h"

namespace varnu {

// The words of a host's page that depend on data, kept apart from the widgets that show
// them.
namespace HostPageTexts {

// "4 workspaces here" and "3 of them are still running."; nothing without workspaces.
struct Pair {
    QString text;
    QString help;
    bool operator==(const Pair&) const = default;
};
std::optional<Pair> workspacesHere(qsizetype all, qsizetype live);

// The update button of the agent section.
struct UpdateButton {
    QString title;
    bool ink = false;  // else quiet
    bool busy = false;
    bool enabled = true;
    QString help;
    bool operator==(const UpdateButton&) const = default;
};
UpdateButton updateButton(const HostFacts::BuildState& state, bool upgrading);
// The word beside the build, with its tone: none for a reported or unknown build.
std::optional<HostFacts::Line> buildWord(const HostFacts::BuildState& state);
// "clock +15 ms", "clock -15 ms", "clock 0 ms".
QString clockSkew(qint64 skewMs);

// The help of "Configure" and whether it is enabled.
struct Configure {
    bool enabled = false;
    QString help;
    bool operator==(const Configure&) const = default;
};
Configure configure(std::optional<bool> hostIsOwn, std::optional<bool> isOwner);

QString orphanTitle(qsizetype count);
QString orphanExplanation(qsizetype count);
// The folder of an orphan session, none when no path was reported.
std::optional<QString> orphanFolder(const OrphanSession& orphan);
// The first 8 characters of the session's id.
QString shortId(const QString& id);

// The people section's opening sentence and whether it is urgent (drawn in the text colour).
HostFacts::Line peopleIntro(qint64 pendingUsers);

}  // namespace HostPageTexts

}  // namespace varnu
