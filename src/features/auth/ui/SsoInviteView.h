#pragma once

#include <QWidget>
#include <functional>

#include "features/auth/SsoInviteHandoff.h"
#include "wire/WireAuth.h"

namespace varnu {

// The invite step after a single sign-on that needs an invitation. For now it says why the
// person is here and leads back to sign in; the code form comes with single sign-on.
class SsoInviteView : public QWidget {
    Q_OBJECT
public:
    SsoInviteView(SsoInviteHandoff handoff, SsoProvider provider, std::function<void()> onSignIn,
                  QWidget* parent = nullptr);
};

}  // namespace varnu
