#pragma once

#include <QWidget>

namespace varnu {

class ThemedLabel;

// The tone of a note, which picks the colour of its bar.
enum class AuthTone { failure, waiting, done };

// A toned message: a 2-pt bar in the tone's colour beside the text and an optional
// trailing element (a resend link, a short confirmation).
class AuthNote : public QWidget {
    Q_OBJECT
public:
    AuthNote(AuthTone tone, const QString& text, QWidget* trailing = nullptr,
             QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    AuthTone tone() const { return m_tone; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AuthTone m_tone;
    ThemedLabel* m_text;
};

}  // namespace varnu
