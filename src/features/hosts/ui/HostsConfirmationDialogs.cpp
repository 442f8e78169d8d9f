/*
 * Mirrors the store's pending confirmation as one sheet. Each change runs sync(), which keeps the
 * sheet if the same question is still pending and otherwise takes it down and builds the next.
 */
#include "features/hosts/ui/HostsConfirmationDialogs.h"

#include "design/ui/AlertCard.h"
#include "design/ui/SheetHost.h"
#include "features/hosts/HostsModel.h"

namespace varnu {

HostsConfirmationDialogs::HostsConfirmationDialogs(HostsModel& store, QWidget* window,
                                                   QObject* parent)
    : QObject(parent), m_store(&store), m_window(window) {
    setObjectName(QStringLiteral("hostsConfirmationDialogs"));
    connect(&store, &HostsModel::confirmationChanged, this, &HostsConfirmationDialogs::sync);
    sync();
}

HostsConfirmationDialogs::~HostsConfirmationDialogs() {
    delete m_host.data();
}

void HostsConfirmationDialogs::sync() {
    const std::optional<HostsConfirmation> pending =
        m_store ? m_store->confirmation() : std::nullopt;
    // Compared by id, so a repeated signal doesn't rebuild a sheet in use. If the sheet has been
    // destroyed, m_sheet is null and the question is shown again.
    if (m_sheet && pending && pending->id == m_shown)
        return;
    takeDown();
    if (!pending || !m_window)
        return;
    QPointer<HostsModel> store = m_store;
    const QUuid id = pending->id;
    // Holds the id of its own question, so a late answer can't be taken for the next one's.
    auto answer = [store, id](bool yes) {
        if (store)
            store->answerConfirmation(id, yes);
    };
    m_shown = id;
    m_sheet = new AlertCard({pending->title, pending->message, pending->confirmTitle},
                            QStringLiteral("hostsConfirmation"), answer);
    m_host = new SheetHost(m_window, m_sheet, [answer] { answer(false); });
}

void HostsConfirmationDialogs::takeDown() {
    m_sheet = nullptr;
    SheetHost::takeDown(m_host);
}

}  // namespace varnu
