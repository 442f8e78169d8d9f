#pragma once

#include <QWidget>
#include <functional>

namespace varnu {

class ThemedLabel;

// A short message in a tinted box: `waiting` (amber) for what needs a look, `failed` (red)
// for what went wrong. With a dismiss action it has a close button.
class NativeNotice final : public QWidget {
    Q_OBJECT
public:
    enum class Tone { waiting, failed };

    NativeNotice(const QString& text, Tone tone, std::function<void()> onDismiss = {},
                 QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Tone m_tone;
    ThemedLabel* m_label;
};

}  // namespace varnu
