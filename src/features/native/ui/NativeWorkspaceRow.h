#pragma once

#include <QAbstractButton>
#include <functional>

#include "design/Palette.h"

namespace varnu {

// A clickable row for one workspace: a status dot, the name over a one-line description
// (each cut at its end), and a lock when the workspace is encrypted end to end. Selected,
// it is filled with the selection colour; under the pointer, with the hover wash.
class NativeWorkspaceRow final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    static QString lockTip();

    NativeWorkspaceRow(const QString& title, const QString& subtitle, Role dot, bool selected,
                       bool locked, std::function<void()> action, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& subtitle() const { return m_subtitle; }
    bool isLocked() const { return m_locked; }
    bool isSelected() const { return m_selected; }
    // A list that moves its highlight marks the row again instead of building another.
    void setSelected(bool selected);
    bool isHovering() const { return m_hovering; }
    // The fill behind the row now: selected wins over hover; none otherwise.
    std::optional<Role> fill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent* event) override;

private:
    QRectF lockBox() const;

    QString m_title;
    QString m_subtitle;
    Role m_dot;
    bool m_selected;
    bool m_locked;
    bool m_hovering = false;
};

}  // namespace varnu
