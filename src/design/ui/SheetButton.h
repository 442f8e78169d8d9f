#pragma once

#include <QAbstractButton>
#include <QColor>
#include <optional>

namespace varnu {

struct Palette;

// A sheet's action button: a styled label that is the whole button, no bezel of its own.
// When the row is too narrow for every label on one line, a label wraps and its button
// grows taller. A destructive primary action is filled with the palette's danger colour.
// A disabled button goes faint (its fill, or its label and outline) and ignores the pointer.
class SheetButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { primary, destructive, secondary };

    SheetButton(const QString& title, Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }

    // What a button of a kind is painted with, enabled or not.
    struct Colours {
        QColor fill;
        std::optional<QColor> stroke;
        QColor label;
        bool operator==(const Colours&) const = default;
    };
    static Colours colours(Kind kind, bool enabled, const Palette& palette);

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
