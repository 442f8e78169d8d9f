#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>

namespace varnu {

// Gives every widget of class `View` (that class itself, not one derived from it) the
// accessible face `Face`, made from the widget when a tool first asks for it. The factory is
// installed once however often this is called, so a view can ask for it on every construction.
template <class View, class Face>
void installAccessibleFace() {
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString& className, QObject* object) -> QAccessibleInterface* {
                if (className == QLatin1String(View::staticMetaObject.className()))
                    if (auto* view = qobject_cast<View*>(object))
                        return new Face(view);
                return nullptr;
            });
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace varnu
