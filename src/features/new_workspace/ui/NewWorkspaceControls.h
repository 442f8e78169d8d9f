#pragma once

#include <QAbstractButton>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>
#include "design/ui/KitCheckbox.h"

class QMenu;

namespace varnu {

class VarnuField;

// The input controls of the new-workspace sheet and its folder picker: drawn entirely by
// the design system, in the app's palette, no stock bezels. Each reads the theme when it
// paints, so a theme change only repaints.

// A button in one of three kinds: primary (inverted colours), secondary (quiet fill and a
// border), quiet (text only).
class NWButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { primary, secondary, quiet };
    NWButton(const QString& title, Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return m_kind; }
    void setTitle(const QString& title);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal kRadius = 6;
    static constexpr qreal kPadX = 12;
    static constexpr qreal kMinHeight = 28;
    static constexpr qreal kQuietMinHeight = 18;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind m_kind;
};

// The form's checkbox: the kit's, with a 15 pt box and a 13 pt title in the text colour.
class NWCheckbox final : public KitCheckbox {
    Q_OBJECT
public:
    NWCheckbox(const QString& title, std::optional<QString> symbol = std::nullopt,
               QWidget* parent = nullptr);

    static constexpr qreal kBox = 15;
    static constexpr qreal kGap = 8;
};

// One choice of a group: a ring and a title. A click reports itself; the caller decides
// what is on (`setOn`).
class NWRadio final : public QAbstractButton {
    Q_OBJECT
public:
    explicit NWRadio(const QString& title, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_on = false;
};

// Segments side by side on a track; a click on any segment, the selected one too, reports
// its index.
class NWSegmented final : public QWidget {
    Q_OBJECT
public:
    explicit NWSegmented(QStringList titles, QWidget* parent = nullptr);
    void setSelected(int index);
    int selected() const { return m_selected; }
    QSize sizeHint() const override;
    // The rectangle of segment `index` (for tests and the accessibility tree).
    QRect segmentRect(int index) const;

    static constexpr qreal kSegmentHeight = 24;

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList m_titles;
    int m_selected = 0;
};

// A field that opens a menu: a title, an optional detail and a chevron. The caller fills
// the menu each time it opens.
class NWMenuField final : public QAbstractButton {
    Q_OBJECT
public:
    using Fill = std::function<void(QMenu&)>;
    NWMenuField(Fill fill, QWidget* parent = nullptr);
    void setTitle(const QString& title, std::optional<QString> detail);
    const std::optional<QString>& detail() const { return m_detail; }
    QSize sizeHint() const override;
    // The menu while it is open (tests choose from it).
    QMenu* openMenu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void open();

    Fill m_fill;
    std::optional<QString> m_detail;
    QMenu* m_menu = nullptr;
};

// The monospaced single-line field of the kit (paths, URLs, flags, branches).
VarnuField* makeMonoField(const QString& placeholder, QWidget* parent = nullptr);
// The themed text field for names and secrets.
VarnuField* makeTextField(const QString& placeholder, bool secure, QWidget* parent = nullptr);
// Sets a field's text only when it differs, so typing is never disturbed.
void syncFieldText(VarnuField* field, const QString& text);

}  // namespace varnu
