#pragma once

#include <QAbstractButton>

namespace varnu {

// A sheet's action button: a styled label that is the whole button, no bezel of its own.
// When the row is too narrow for every label on one line, a label wraps and its button
// grows taller. A destructive primary action is filled with the palette's danger colour.
class SheetButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { primary, destructive, secondary };

    SheetButton(const QString& title, Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }

    QSize sizeHint() const override;
    // As narrow as the longest word.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont labelFont() const;

    Kind m_kind;
};

}  // namespace varnu
