#include "features/auth/ui/SsoInviteView.h"

#include <QVBoxLayout>

#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthShell.h"

namespace varnu {

SsoInviteView::SsoInviteView(SsoInviteHandoff handoff, SsoProvider provider,
                             std::function<void()> onSignIn, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ssoInviteView"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* back = new AuthTextButton(QStringLiteral("Back to sign in"));
    back->setObjectName(QStringLiteral("backToSignIn"));
    column->addWidget(back, 0, Qt::AlignLeft);
    connect(back, &QAbstractButton::clicked, this, [onSignIn = std::move(onSignIn)] {
        if (onSignIn)
            onSignIn();
    });
    auto* shell = new AuthShell(QStringLiteral("Varnu is invitation only."), nullptr, content);
    QList<StyledText::Run> subtitle{{QStringLiteral("You signed in with ") + provider.label, {}}};
    if (handoff.email && !handoff.email->isEmpty()) {
        subtitle.append({QStringLiteral(" as "), {}});
        subtitle.append({*handoff.email, Role::Text});
    }
    subtitle.append({QStringLiteral(". We’re invitation only, so a new account needs an invite "
                                    "code. Not the address you were invited on? Go back and sign "
                                    "in with that one instead."),
                     {}});
    shell->setSubtitle(subtitle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell);
}

}  // namespace varnu
