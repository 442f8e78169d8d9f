#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "design/ui/SheetHost.h"

class QVBoxLayout;

namespace varnu {

class SignInMethods;

// The sign-in methods of the security tab: the password row, each linked provider with
// Disconnect, each offered one with Connect, the outcome of the last connect or disconnect
// and Refresh. Shows nothing while loading, when the server has no such feature, or when
// there is nothing to list. Loads each time the page holding it (its parent) comes on screen,
// never when it shows itself.
class SignInMethodsSection : public QWidget {
    Q_OBJECT
public:
    // `signedIn` tells whether the app is ready or reconnecting when the section is shown.
    SignInMethodsSection(SignInMethods& methods, std::function<bool()> signedIn,
                         QWidget* parent = nullptr);

    SheetHost* confirmation() const { return m_confirmation; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadIfSignedIn();
    void rebuild();
    void followPending();
    QWidget* providerRow(const QString& title, const QStringList& lines, const QStringList& asides,
                         QWidget* button);

    SignInMethods& m_methods;
    std::function<bool()> m_signedIn;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_content;
    QPointer<SheetHost> m_confirmation;
};

}  // namespace varnu
