#pragma once

#include <QWidget>
#include <functional>

#include "features/native/NativeKit.h"

namespace varnu {

class ThemedLabel;

// A one-paragraph notice: a thin bar in the tone's colour, the text wrapped to as many
// lines as it needs, and with a dismiss action a close button. The notice never hides
// itself: whoever placed it removes it.
class NativeNotice final : public QWidget {
    Q_OBJECT
public:
    NativeNotice(const QString& text, Tone tone, std::function<void()> onDismiss = {},
                 QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    Tone tone() const { return m_tone; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Tone m_tone;
    ThemedLabel* m_label;
};

}  // namespace varnu
