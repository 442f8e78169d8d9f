#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "features/auth/ui/StyledText.h"

namespace varnu {

class ThemedLabel;

// A labelled input of the signed-out screens: the label, the input, and an optional hint.
class AuthField : public QWidget {
    Q_OBJECT
public:
    AuthField(const QString& label, QWidget* input, QWidget* parent = nullptr);

    // Shows a hint under the input (nullopt hides it), in `role` (nullopt: the hint colour).
    void setHint(const std::optional<QString>& hint, std::optional<Role> role = std::nullopt);
    std::optional<QString> hint() const;
    // What is wrong with the input, under it in the danger colour in the hint's place
    // (nullopt hides it and brings the hint back).
    void setError(const std::optional<QString>& error);
    std::optional<QString> error() const;
    StyledText* hintView() const { return m_hint; }
    QWidget* input() const { return m_input; }

private:
    ThemedLabel* m_label;
    QWidget* m_input;
    StyledText* m_hint;
    StyledText* m_error;
    bool m_hasHint = false;
};

}  // namespace varnu
