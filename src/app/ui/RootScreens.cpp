#include "app/ui/RootScreens.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "auth/LiveAuthService.h"
#include "auth/ui/LoginView.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"

namespace varnu {

namespace {
constexpr qreal kPlaceholderPoints = 15;

class PlaceholderScreen : public QWidget {
public:
    explicit PlaceholderScreen(const QString& title) {
        auto* label = new QLabel(title, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(VarnuFont::font(VarnuFont::Face::Regular, kPlaceholderPoints));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Theme::current().palette().textDim);
        label->setPalette(pal);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::current().palette().bg);
    }
};
}  // namespace

QWidget* makePlaceholderScreen(const QString& objectName, const QString& title) {
    auto* screen = new PlaceholderScreen(title);
    screen->setObjectName(objectName);
    return screen;
}

RootScreens RootScreens::defaults(AppServices& services) {
    RootScreens screens;
    // The sign-in screens plug in here.
    AppServices* app = &services;
    screens.signedOut = [app](AppContext& context,
                              const std::optional<QString>& message) -> QWidget* {
        return new LoginView(app->auth(), context.clock, message);
    };
    // The first-run gates plug in here.
    screens.welcomeProfile = [](AppContext&) {
        return makePlaceholderScreen("welcomeProfileScreen", QStringLiteral("Your profile"));
    };
    screens.welcomeAccount = [](AppContext&) {
        return makePlaceholderScreen("welcomeAccountScreen", QStringLiteral("Your organisation"));
    };
    screens.shell = [app](AppContext& context) {
        return new WorkspaceListView(context, app->sessionControls());
    };
    return screens;
}

}  // namespace varnu
