#pragma once

#include <QAbstractButton>

#include "design/Palette.h"

namespace varnu {

// The borderless "xmark" that dismisses a session notice. Its whole frame takes clicks;
// its tooltip and accessible name are "Dismiss".
class SessionDismissButton final : public QAbstractButton {
    Q_OBJECT
public:
    SessionDismissButton(qreal symbolPoints, Role tint, QSize frame, QWidget* parent = nullptr);

    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_keyboardFocus = false;
    qreal m_points;
    Role m_tint;
    QSize m_frame;
};

}  // namespace varnu
