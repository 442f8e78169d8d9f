/*
 * Keeps one card in step with the followed gate: each change signal runs sync(), which builds,
 * keeps or removes the card and then copies the gate's busy flag and error into it. Gate, window,
 * host and dialog are all held by QPointer, so any of them may be destroyed first.
 */
#include "e2e/ui/E2ETrustSheet.h"

#include "design/ui/SheetHost.h"
#include "e2e/E2EGate.h"
#include "e2e/ui/HostTrustDialog.h"
#include "platform/Cancellation.h"

namespace varnu {

E2ETrustSheet::E2ETrustSheet(QWidget* over, QObject* parent) : QObject(parent), m_over(over) {
    setObjectName(QStringLiteral("e2eTrustSheet"));
}

E2ETrustSheet::~E2ETrustSheet() {
    delete m_host.data();
}

HostTrustDialog* E2ETrustSheet::dialog() const {
    return m_dialog.data();
}

bool E2ETrustSheet::isShown() const {
    return !m_host.isNull();
}

void E2ETrustSheet::setGate(E2EGate* gate) {
    if (gate == m_gate)
        return;
    QObject::disconnect(m_watch);
    // The old card goes before the gate is replaced, since its callbacks are bound to the old gate
    // and an equal prompt from the new one would otherwise keep it.
    takeDown();
    m_gate = gate;
    if (gate)
        m_watch = connect(gate, &E2EGate::changed, this, &E2ETrustSheet::sync);
    sync();
}

void E2ETrustSheet::sync() {
    const E2EGate* gate = m_gate;
    if (!gate || !gate->prompt()) {
        takeDown();
        return;
    }
    // An unchanged prompt keeps the open card, so a change in busy state or error does not rebuild
    // it.
    if (!m_dialog || m_dialog->prompt() != *gate->prompt()) {
        takeDown();
        if (!m_over)
            return;
        // The callbacks capture this pointer instead of the sheet, so they answer the gate the
        // card was made for and do nothing once it is gone.
        QPointer<E2EGate> watched = m_gate;
        auto confirm = [watched] {
            // The confirmation runs on after the card goes; the gate owns its outcome.
            if (watched)
                detach(watched->confirmTrust(), "host trust confirmation");
        };
        auto decline = [watched] {
            if (watched)
                watched->decline();
        };
        m_dialog = new HostTrustDialog(*gate->prompt(), confirm, decline);
        m_host = new SheetHost(m_over, m_dialog, decline);
    }
    m_dialog->setBusy(gate->confirming());
    m_dialog->setError(gate->promptError());
}

void E2ETrustSheet::takeDown() {
    m_dialog = nullptr;
    SheetHost::takeDown(m_host);
}

}  // namespace varnu
