/*
 * Keeps at most one invitation sheet in step with the inbox: each inbox change runs follow(),
 * which opens a sheet or takes it down, while account changes are passed to the open view and,
 * when a user appears, to the inbox.
 */
#include "features/auth/ui/InvitationSheet.h"

#include "design/ui/SheetHost.h"
#include "features/auth/InvitationAcceptModel.h"
#include "features/auth/InvitationInbox.h"
#include "features/auth/ui/InvitationAcceptView.h"
#include "state/AppModel.h"

namespace varnu {

InvitationSheet::InvitationSheet(QWidget* over, InvitationInbox& inbox, AuthService& service,
                                 AppModel& model)
    : QObject(over),
      m_over(over),
      m_inbox(inbox),
      m_service(service),
      m_model(model),
      m_hadUser(model.me().has_value()) {
    connect(&m_inbox, &InvitationInbox::changed, this, &InvitationSheet::follow);
    connect(&m_model, &AppModel::changed, this, [this] {
        const bool hasUser = m_model.me().has_value();
        const bool appeared = hasUser && !m_hadUser;
        // Updated before sessionAppeared() runs, so a nested change signal cannot count the same
        // arrival twice.
        m_hadUser = hasUser;
        if (m_sheet)
            if (auto* view = qobject_cast<InvitationAcceptView*>(m_sheet->card()))
                view->model().identityChanged();
        if (appeared)
            m_inbox.sessionAppeared();
    });
    follow();
}

InvitationSheet::~InvitationSheet() {
    // The pointer is null if the sheet has already been destroyed, and deleting null does nothing.
    delete m_sheet.data();
}

void InvitationSheet::follow() {
    if (m_inbox.isPresented() && !m_sheet) {
        InvitationInbox* inbox = &m_inbox;
        auto* view = new InvitationAcceptView(
            m_service, m_inbox.token(), [inbox] { inbox->finish(); },
            [inbox](std::optional<QString> token) { inbox->stepAsideForSignIn(token); });
        m_sheet = new SheetHost(m_over, view, [inbox] { inbox->dismissed(); });
    } else if (!m_inbox.isPresented() && m_sheet) {
        // The sheet may be the sender of this change (a button inside it).
        SheetHost::takeDown(m_sheet);
        // An invitation set aside for sign-in must not be reported as dismissed, since it is meant
        // to come back.
        if (!m_inbox.awaitingSignIn())
            m_inbox.dismissed();
    }
}

}  // namespace varnu
