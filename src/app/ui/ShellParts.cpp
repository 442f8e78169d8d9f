#include "app/ui/ShellParts.h"

#include "app/ui/RootScreens.h"

namespace varnu::ShellParts {

// Stand-ins until the navigation and the feature pages arrive.

QWidget* makeSidebar(ShellContext&) {
    QWidget* sidebar = makePlaceholderScreen("sidebar", QStringLiteral("Workspaces"));
    sidebar->setFixedWidth(260);
    return sidebar;
}

QWidget* makeTabBar(ShellContext&) {
    return nullptr;
}

QWidget* makePage(ShellContext&, const VarnuTab& tab) {
    switch (tab.kind()) {
        case VarnuTab::Kind::news:
            return makePlaceholderScreen("newsPage", QStringLiteral("News"));
        default:
            return makePlaceholderScreen("overviewPage", QStringLiteral("Overview"));
    }
}

QWidget* makeSettingsPage(ShellContext&) {
    return makePlaceholderScreen("settingsPage", QStringLiteral("Settings"));
}

QWidget* makeBroadcastBar(ShellContext&) {
    return nullptr;
}

QWidget* makeAccountCentre(ShellContext&) {
    return makePlaceholderScreen("accountCentre", QStringLiteral("News and feedback"));
}

}  // namespace varnu::ShellParts
