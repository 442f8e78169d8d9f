#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "design/Palette.h"

class QPainter;

namespace varnu {

class IconButton;

// The small controls of the upload views: a symbol button (cancel, dismiss, refresh), a
// plain text button ("Try again", "Clear", "Insert path"), and the thin progress bar.

// A semibold symbol with 4 points of room around it and a square hover wash.
IconButton* uploadSymbolButton(const QString& symbol, qreal points, Role tint, const QString& help,
                               QWidget* parent);

class UploadTextButton final : public QAbstractButton {
    Q_OBJECT
public:
    UploadTextButton(const QString& text, Role role, QWidget* parent = nullptr);
    void setRole(Role role);
    QSize sizeHint() const override;

    // The button's look, for a list that paints its buttons rather than holding them.
    static QFont faceFont();
    static QSize faceSize(const QString& text);
    static void paintFace(QPainter& painter, const QRect& rect, const QString& text, Role role,
                          bool enabled, bool hovered);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    Role m_role;
};

// 2 points high: a determinate fill (never narrower than 2 points) or a sliding segment.
class UploadProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit UploadProgressBar(QWidget* parent = nullptr);
    void setFraction(double fraction);  // determinate
    void setIndeterminate();
    double fraction() const { return m_fraction; }
    bool indeterminate() const { return m_indeterminate; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    double m_fraction = 0;
    bool m_indeterminate = false;
    int m_timer = 0;
    int m_phase = 0;
};

}  // namespace varnu
