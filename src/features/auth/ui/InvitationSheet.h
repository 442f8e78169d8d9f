#pragma once

#include <QObject>
#include <QPointer>

#include "design/ui/SheetHost.h"

namespace varnu {

class AppModel;
class AuthService;
class InvitationInbox;

// Puts the invitation screen up as a sheet over `over` (the root view, so it stays up while
// the screen below changes) whenever the inbox says so, and brings a held invitation back
// once a signed-in user is loaded after none was.
class InvitationSheet : public QObject {
    Q_OBJECT
public:
    InvitationSheet(QWidget* over, InvitationInbox& inbox, AuthService& service, AppModel& model);
    ~InvitationSheet() override;

    SheetHost* sheet() const { return m_sheet; }

private:
    void follow();

    QWidget* m_over;
    InvitationInbox& m_inbox;
    AuthService& m_service;
    AppModel& m_model;
    QPointer<SheetHost> m_sheet;
    bool m_hadUser;
};

}  // namespace varnu
