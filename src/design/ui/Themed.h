#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "design/Palette.h"
#include "design/Theme.h"

namespace varnu {

// The palette in force for the app's theme.
inline const Palette& currentPalette() {
    return Theme::current().palette();
}

// Calls `onChange` (by default a repaint) whenever the app's theme changes (or another
// theme is installed), for as long as `widget` lives.
inline void followTheme(QWidget* widget, std::function<void()> onChange = {}) {
    QObject::connect(&Theme::notifier(), &Theme::changed, widget,
                     [widget, onChange = std::move(onChange)] {
                         if (onChange)
                             onChange();
                         widget->update();
                     });
}

// Colours a text input (line edit, plain-text editor or its viewport) for the theme:
// transparent background, palette text, placeholder and selection.
inline void colourTextInput(QWidget* editor) {
    const Palette& pal = currentPalette();
    QPalette qp = editor->palette();
    qp.setColor(QPalette::Base, Qt::transparent);
    qp.setColor(QPalette::Window, Qt::transparent);
    qp.setColor(QPalette::Text, pal.text);
    qp.setColor(QPalette::PlaceholderText, pal.textFaint);
    qp.setColor(QPalette::Highlight, pal.selection);
    qp.setColor(QPalette::HighlightedText, pal.text);
    editor->setPalette(qp);
}

inline QColor withAlpha(QColor c, qreal alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

}  // namespace varnu
