#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

#include "design/Palette.h"

class QLineEdit;

namespace varnu {

// The application's single-line text input: no chrome of its own beyond a quiet rounded
// background and a 1-pt border that follows the keyboard focus (or a fixed tint). Return
// emits `submitted()` and goes no further, so the screen decides what it does.
class VarnuField : public QWidget {
    Q_OBJECT
public:
    explicit VarnuField(QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text without emitting `textEdited` (the screen's state already holds it).
    // Any other change to the text, typed or set through the accessibility interface,
    // emits it.
    void setText(const QString& text);
    // The accessible name of the field and of the text input inside it, which is what
    // screen readers and automation reach.
    void setFieldName(const QString& name);
    void setPlaceholder(const QString& placeholder);
    void setSecure(bool secure);
    // A font of its own; nullopt gives the field's default face.
    void setFieldFont(std::optional<QFont> font);
    // A fixed border colour, whatever the focus; nullopt lets the border follow the focus.
    void setTint(std::optional<Role> tint);
    std::optional<Role> tint() const { return m_tint; }
    // A field that is not editable shows its text dimmed and cannot take the focus.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    // Read-only but still focusable (so Return can pass through it), dimmed like a field
    // that is not editable.
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    bool hasFieldFocus() const { return m_focused; }
    void focusField();
    QLineEdit* lineEdit() const { return m_edit; }
    // The border colour in force (for tests and for painting).
    Role borderRole() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textEdited(const QString& text);
    void submitted();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTheme();

    QLineEdit* m_edit;
    std::optional<Role> m_tint;
    std::optional<QFont> m_font;
    bool m_editable = true;
    bool m_locked = false;
    bool m_refocus = false;
    bool m_focused = false;
    bool m_settingText = false;
};

}  // namespace varnu
