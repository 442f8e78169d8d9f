/*
 * Turns the controls model's state into what one surface shows for one workspace. A running
 * command is looked for first, then a stored outcome, whose tone picks the text colour and the
 * stripe; with neither, the default value shows nothing.
 */
#include "features/session_controls/SessionStatusPresentation.h"

#include "features/session_controls/SessionCommandItemsModel.h"

namespace varnu {

SessionStatusPresentation SessionStatusPresentation::of(const SessionControlsModel& controls,
                                                        const QString& workspaceId,
                                                        SessionCommandOrigin origin) {
    const SessionControlsModel::Phase& phase = controls.phase();
    // Workspace and origin must both match, so a command started from another surface isn't shown
    // as running here. Testing this first lets a running command hide an earlier outcome.
    if (phase.isRunning() && phase.workspaceId == workspaceId && phase.origin == origin)
        return {Kind::running, sessionCommandRunningText(phase.command), Role::TextDim, false};
    if (const std::optional<SessionNotice> notice = controls.outcome(workspaceId, origin))
        return forNotice(*notice);
    return {};
}

SessionStatusPresentation SessionStatusPresentation::forNotice(const SessionNotice& notice) {
    switch (notice.tone) {
        case Tone::done:
        case Tone::quiet:
            return {Kind::notice, notice.text, Role::TextMid, false};
        case Tone::waiting:
            return {Kind::notice, notice.text, Role::Warning, false};
        case Tone::failed:
            return {Kind::notice, notice.text, Role::Text, true};
    }
    return {Kind::notice, notice.text, Role::TextMid, false};
}

}  // namespace varnu
