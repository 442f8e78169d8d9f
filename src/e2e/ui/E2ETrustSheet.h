#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace varnu {

class E2EGate;
class HostTrustDialog;
class SheetHost;

// Presents the fingerprint question of a gate on the window's sheet host exactly while the
// gate holds a prompt: accepting confirms through the gate; Cancel, Escape or any other
// dismissal declines (nothing is sent, no pin changes). A new prompt replaces the card;
// the gate's busy flag and error follow into the open card.
class E2ETrustSheet final : public QObject {
    Q_OBJECT
public:
    E2ETrustSheet(QWidget* over, QObject* parent = nullptr);
    ~E2ETrustSheet() override;

    // The gate to follow; none takes the sheet down.
    void setGate(E2EGate* gate);
    E2EGate* gate() const { return m_gate; }
    HostTrustDialog* dialog() const;
    bool isShown() const;

private:
    void sync();
    void takeDown();

    QPointer<QWidget> m_over;
    QPointer<E2EGate> m_gate;
    QMetaObject::Connection m_watch;
    QPointer<SheetHost> m_host;
    QPointer<HostTrustDialog> m_dialog;
};

}  // namespace varnu
