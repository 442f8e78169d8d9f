#pragma once

#include <QWidget>
#include <optional>

#include "platform/Tone.h"

namespace varnu {

class ThemedLabel;

// The tone of a note, which picks the colour of its bar.

// A toned message: a 2-pt bar in the tone's colour beside the text and an optional
// trailing element (a resend link, a short confirmation).
class AuthNote : public QWidget {
    Q_OBJECT
public:
    AuthNote(Tone tone, const QString& text, QWidget* trailing = nullptr,
             QWidget* parent = nullptr);
    void setText(const QString& text);
    // Shows `message`, or hides the note when there is none.
    void setMessage(const std::optional<QString>& message);
    QString text() const;
    Tone tone() const { return m_tone; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone m_tone;
    ThemedLabel* m_text;
};

}  // namespace varnu
