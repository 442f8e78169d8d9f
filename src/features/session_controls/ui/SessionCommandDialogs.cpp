/*
 * Keeps the confirmation sheet in a window matched to the confirmation held by the controls model.
 * Each change signal leads to a sync, which compares ids and either leaves the sheet alone or
 * takes it down and builds a new one. The sheet's buttons answer through the model.
 */
#include "features/session_controls/ui/SessionCommandDialogs.h"

#include "design/Theme.h"
#include "design/ui/SheetHost.h"
#include "features/session_controls/SessionControlsModel.h"
#include "features/session_controls/ui/SessionConfirmationSheet.h"

namespace varnu {

SessionCommandDialogs::SessionCommandDialogs(SessionControlsModel& controls, QWidget* window,
                                             QObject* parent)
    : QObject(parent), m_controls(&controls), m_window(window) {
    setObjectName(QStringLiteral("sessionCommandDialogs"));
    connect(&controls, &SessionControlsModel::confirmationChanged, this,
            &SessionCommandDialogs::sync);
    // Picks up a confirmation that was already pending before the signal was connected.
    sync();
}

SessionCommandDialogs::~SessionCommandDialogs() {
    delete m_host.data();
}

void SessionCommandDialogs::sync() {
    const std::optional<SessionConfirmation> pending =
        m_controls ? m_controls->confirmation() : std::nullopt;
    // The same id means the sheet already shows this request; rebuilding it would replace it under
    // the user.
    if (m_sheet && pending && m_sheet->confirmation().id == pending->id)
        return;
    // Cleared, or replaced by another confirmation (the keep-files variant, a newer
    // request): the sheet shows only the one the model holds now.
    takeDown();
    if (!pending)
        return;
    // The callbacks hold a guarded pointer and their own copy of the confirmation, so they stay
    // valid if the model or the pending value goes away first.
    QPointer<SessionControlsModel> controls = m_controls;
    const SessionConfirmation confirmation = *pending;
    auto onConfirm = [controls, confirmation](bool keepFiles) {
        if (controls)
            controls->confirm(confirmation, keepFiles || confirmation.primaryKeepsFiles,
                              Theme::current().isDark());
    };
    auto onCancel = [controls] {
        if (controls)
            controls->cancelConfirmation();
    };
    if (!m_window)
        return;
    m_sheet = new SessionConfirmationSheet(confirmation, onConfirm, onCancel);
    // The host gets the same cancel callback as the sheet, so a dismissal through either clears
    // the model.
    m_host = new SheetHost(m_window, m_sheet, onCancel);
}

void SessionCommandDialogs::takeDown() {
    m_sheet = nullptr;
    SheetHost::takeDown(m_host);
}

}  // namespace varnu
