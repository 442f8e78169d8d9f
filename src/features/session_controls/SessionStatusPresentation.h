#pragma once

#include <QString>

#include "design/Palette.h"
#include "features/session_controls/SessionCommand.h"
#include "features/session_controls/SessionControlsModel.h"

namespace varnu {

// What a workspace's notice bar or status line shows for one surface: nothing, the command
// that surface started running, or the outcome that surface was told about.
struct SessionStatusPresentation {
    enum class Kind { nothing, running, notice };

    Kind kind = Kind::nothing;
    QString text;
    Role textRole = Role::TextDim;
    bool stripe = false;  // a danger stripe at the leading edge (failures)

    bool operator==(const SessionStatusPresentation&) const = default;

    // Decided from the model as it is now, for `workspaceId` and the surface's `origin`.
    static SessionStatusPresentation of(const SessionControlsModel& controls,
                                        const QString& workspaceId, SessionCommandOrigin origin);
    // The look of a notice by its tone.
    static SessionStatusPresentation forNotice(const SessionNotice& notice);
};

}  // namespace varnu
