/*
 * Moves one token and two flags between shown, waiting for a sign-in and empty, and emits
 * changed() once the fields are set.
 */
#include "features/auth/InvitationInbox.h"

namespace varnu {

InvitationInbox::InvitationInbox(QObject* parent) : QObject(parent) {}

void InvitationInbox::setPresented(bool presented) {
    if (m_presented == presented)
        return;
    m_presented = presented;
    Q_EMIT changed();
}

void InvitationInbox::stepAsideForSignIn(const std::optional<QString>& token) {
    if (token && !token->isEmpty())
        m_token = token;
    if (!m_token)
        return;
    m_awaitingSignIn = true;
    m_presented = false;
    Q_EMIT changed();
}

void InvitationInbox::sessionAppeared() {
    if (!m_awaitingSignIn || !m_token)
        return;
    m_awaitingSignIn = false;
    m_presented = true;
    Q_EMIT changed();
}

void InvitationInbox::finish() {
    if (!m_token && !m_awaitingSignIn && !m_presented)
        return;
    m_token.reset();
    m_awaitingSignIn = false;
    m_presented = false;
    Q_EMIT changed();
}

void InvitationInbox::dismissed() {
    // stepAsideForSignIn() closes the sheet itself, so a close reported while the sign-in is
    // awaited must not reach finish(), which would drop the held token.
    if (m_awaitingSignIn)
        return;
    finish();
}

}  // namespace varnu
