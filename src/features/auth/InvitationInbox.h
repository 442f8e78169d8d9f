#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace varnu {

// Whether the invitation sheet is up, which invitation it opens with, and whether it has
// stepped aside for a sign-in and comes back, with the same invitation, once a signed-in
// user is loaded. One per application; nothing of it is stored.
class InvitationInbox : public QObject {
    Q_OBJECT
public:
    explicit InvitationInbox(QObject* parent = nullptr);

    std::optional<QString> token() const { return m_token; }
    bool isPresented() const { return m_presented; }
    bool awaitingSignIn() const { return m_awaitingSignIn; }

    void setPresented(bool presented);
    // The sheet makes way for a sign-in, holding `token` (the invitation the screen shows):
    // the sheet closes and comes back with it after the sign-in. Without a token nothing
    // changes and the sheet stays.
    void stepAsideForSignIn(const std::optional<QString>& token);
    // A signed-in user was loaded (after none was): a held invitation comes back.
    void sessionAppeared();
    // Done with the invitation: forgotten, sheet closed.
    void finish();
    // The sheet went away by itself (the person closed it): the token is forgotten unless a
    // sign-in is awaited.
    void dismissed();

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_token;
    bool m_presented = false;
    bool m_awaitingSignIn = false;
};

}  // namespace varnu
