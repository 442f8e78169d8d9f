/*
 * Records each move in m_navigated, which from then on hides the initial route, and announces it.
 */
#include "features/auth/LoginRouter.h"

namespace varnu {

LoginRouter::LoginRouter(std::optional<QString> initialMessage, AuthRoute initialRoute,
                         QObject* parent)
    : QObject(parent),
      m_initialMessage(std::move(initialMessage)),
      m_initialRoute(std::move(initialRoute)) {}

void LoginRouter::resetFinished(std::optional<QString> note) {
    // Stored before navigate(), so a screen built on its signal already finds the new note.
    m_doneNote = std::move(note);
    navigate(AuthRoute::signIn());
}

void LoginRouter::navigate(AuthRoute route) {
    m_navigated = std::move(route);
    Q_EMIT navigatedTo(*m_navigated);
}

}  // namespace varnu
