#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "platform/Tone.h"

class QVBoxLayout;

namespace varnu {

class AuthField;
class AuthInkButton;
class AuthNote;
class AuthTextButton;
class VarnuField;

// The gap between the rows of a signed-out form.
inline constexpr int kAuthFormSpacing = 14;

// One text input of a signed-out form: its object name, placeholder, whether it hides what
// is typed, and the monospace type size it is set in (the proportional face when none).
struct AuthInputOptions {
    const char* name = "";
    QString placeholder;
    bool secure = false;
    std::optional<qreal> monospace;
};

// A bare input made to these options, not yet placed (for inputs that share a row).
VarnuField* authInput(const AuthInputOptions& options);

// The body of a signed-out form: a column without margins whose rows the screen adds in
// order, top to bottom (which is also the order Tab walks them).
class AuthFormColumn {
public:
    explicit AuthFormColumn(int spacing = kAuthFormSpacing);

    QWidget* widget() const { return m_widget; }
    QVBoxLayout* layout() const { return m_layout; }

    // A labelled input with an optional hint under it; `frame`, when given, receives the
    // labelled frame for screens that change its hint or error later.
    VarnuField* addInput(const QString& label, const AuthInputOptions& options,
                         const QString& hint = QString(), AuthField** frame = nullptr);
    // A toned note, hidden until the screen gives it a message when `text` is empty.
    AuthNote* addNote(Tone tone, const char* name, const QString& text = QString(),
                      QWidget* trailing = nullptr);
    // The form's primary button, titled `busyTitle` while its call is out.
    AuthInkButton* addSubmit(const QString& title, const QString& busyTitle, const char* name,
                             int topSpace = 0);
    // A text button on the leading edge.
    AuthTextButton* addLink(const QString& title, const char* name, int topSpace = 0);
    void addLeading(QWidget* widget, int topSpace = 0);
    void add(QWidget* widget);

private:
    QWidget* m_widget;
    QVBoxLayout* m_layout;
};

// What the signed-out and first-run screens share around their forms: Return or Enter
// outside a field is the screen's default action, and the keyboard starts in the screen's
// first input when it is shown.
class AuthFormView : public QWidget {
    Q_OBJECT
protected:
    enum class ArrivalFocus { firstShow, everyShow };

    AuthFormView(const char* name, ArrivalFocus arrival, QWidget* parent);

    // `page` fills the view, edge to edge.
    void fill(QWidget* page);

    // Return or Enter outside a field: runs the default action; false leaves the key alone.
    virtual bool submitFromKey() = 0;
    // Puts the keyboard where the person starts typing.
    virtual void focusOnArrival() = 0;

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ArrivalFocus m_arrival;
    bool m_arrived = false;
};

}  // namespace varnu
