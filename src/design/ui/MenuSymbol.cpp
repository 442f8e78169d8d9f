#include "design/ui/MenuSymbol.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>

#include "design/Theme.h"
#include "design/ui/DeferredIcon.h"
#include "design/ui/Themed.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {

constexpr qreal kSymbolPoints = 13;

// Drawn when a menu first shows the action, in the palette of that moment: a closed menu
// costs nothing at start-up, and a theme change only drops the drawn icon.
void paintSymbol(QAction& action, const QString& symbol) {
    action.setIcon(deferredIcon([symbol] {
        const Palette& pal = currentPalette();
        const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
        QIcon icon;
        icon.addPixmap(Symbols::pixmap(symbol, pal.text, kSymbolPoints, dpr), QIcon::Normal);
        icon.addPixmap(Symbols::pixmap(symbol, pal.textFaint, kSymbolPoints, dpr), QIcon::Disabled);
        return icon;
    }));
}

}  // namespace

void setMenuSymbol(QAction& action, const QString& symbol) {
    paintSymbol(action, symbol);
    QObject::connect(&Theme::notifier(), &Theme::changed, &action,
                     [a = &action, symbol] { paintSymbol(*a, symbol); });
}

}  // namespace varnu
