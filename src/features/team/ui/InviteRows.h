#pragma once

#include <QWidget>

#include "design/ui/CopyFlash.h"
#include "design/ui/SettingsButtons.h"
#include "features/team/InvitesModel.h"

namespace varnu {

class Clock;

// A quiet button that puts `value` on the clipboard and reads "Copied" for 1.6 s counted
// from the click that turned it on; a second click meanwhile copies again and changes
// nothing else.
class InviteCopyButton : public SettingsQuietButton {
    Q_OBJECT
public:
    InviteCopyButton(const QString& value, const QString& title, Clock& clock,
                     QWidget* parent = nullptr);
    bool isShowingCopied() const { return m_flash->copied(); }

private:
    CopyButtonFlash* m_flash;
};

// What a successful mint came to: sent, a link to hand over, or a code the service could
// not e-mail; the last two with the code and a copy button.
class MintOutcomeView : public QWidget {
    Q_OBJECT
public:
    MintOutcomeView(const InvitesModel::MintOutcome& outcome, Clock& clock,
                    QWidget* parent = nullptr);
};

// The status chip's label colour.
Role inviteStateRole(const InviteState& state);

}  // namespace varnu
