/*
 * Draws the list of settings tabs and keeps its highlight in step with the shared selection. A
 * click on a row only writes its tab to the selection; when the selection signals `changed`,
 * `follow` marks the matching row and clears the others. A tab chosen elsewhere is therefore shown
 * in the same way. The rows are built once, from the catalogue, in the constructor.
 */
#include "features/settings/ui/SettingsRail.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/settings/SettingsSelection.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr int kRowHeight = 30;
constexpr qreal kRowPadX = 8;
constexpr qreal kIconFrame = 16;
constexpr qreal kIconPoints = 12;
constexpr int kHeaderHeight = 20;
}  // namespace

SettingsRailRow::SettingsRailRow(SettingsTab tab, QWidget* parent)
    : QAbstractButton(parent), m_tab(tab) {
    setObjectName(QStringLiteral("settingsRail_") + SettingsCatalog::raw(tab));
    // The button's text is the single source of the title: `sizeHint` measures it and `paintEvent`
    // draws it.
    setText(SettingsCatalog::title(tab));
    setAccessibleName(SettingsCatalog::title(tab));
    setAccessibleDescription(SettingsCatalog::subtitle(tab));
    setToolTip(PlainToolTip::of(SettingsCatalog::subtitle(tab)));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
}

void SettingsRailRow::setSelected(bool selected) {
    // `follow` calls this on each row at every change, so this check limits repainting to the rows
    // whose state flips.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize SettingsRailRow::sizeHint() const {
    // This must be the font `paintEvent` draws with, or the measured width would not match the
    // title. The fixed part is 2 * 8 + 16 = 32 plus Spacing::m.
    const QFontMetricsF fm(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    return QSize(int(2 * kRowPadX + kIconFrame + Spacing::m + fm.horizontalAdvance(text())),
                 kRowHeight);
}

void SettingsRailRow::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_selected)
        Shapes::fill(p, QRectF(rect()), Radius::control, pal.selected);
    const QColor ink = m_selected ? pal.text : pal.textMid;
    const qreal iconSide = Symbols::boxSide(kIconPoints);
    // Centres the symbol in a 16-wide slot, so titles line up whatever the symbol's size. A box
    // side of 12 would start at x = 8 + 2 = 10 and, in a row 30 high, at y = 9.
    const QRectF iconBox(kRowPadX + (kIconFrame - iconSide) / 2, (height() - iconSide) / 2,
                         iconSide, iconSide);
    Symbols::paint(p, iconBox, SettingsCatalog::icon(m_tab), ink);
    const QFont font = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
    p.setFont(font);
    p.setPen(ink);
    const qreal left = kRowPadX + kIconFrame + Spacing::m;
    // The title gets the row's width less 32 and Spacing::m, the same sum as in `sizeHint`; a
    // longer one ends in an ellipsis.
    const qreal room = width() - left - kRowPadX;
    p.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room));
}

void SettingsRailRow::keyPressEvent(QKeyEvent* event) {
    // A row is a button: Return chooses its tab as Space does (a plain button leaves Return
    // to a dialog's default button, and the rail is in no dialog).
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Enter on the numeric keypad carries KeypadModifier, which is why that bit is masked out
    // first. With Ctrl, Shift or Alt held, the key goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        mods == Qt::NoModifier && isEnabled()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

SettingsRailGroups::SettingsRailGroups(SettingsSelection& selection, QWidget* parent)
    : QScrollArea(parent), m_selection(selection) {
    setObjectName(QStringLiteral("settingsRail"));
    setAccessibleName(QStringLiteral("Settings"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Spacing::xs, 0, Spacing::xs, Spacing::l);
    column->setSpacing(0);
    for (const SettingsRailGroup& group : SettingsCatalog::groups()) {
        column->addSpacing(Spacing::l);
        auto* header = new ThemedLabel(
            group.header, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
            Role::TextFaint, content);
        header->setObjectName(QStringLiteral("settingsRailHeader"));
        header->setFixedHeight(kHeaderHeight);
        header->setContentsMargins(Spacing::l, 0, Spacing::l, 0);
        column->addWidget(header);
        column->addSpacing(Spacing::xxs);
        for (SettingsTab tab : group.tabs) {
            auto* row = new SettingsRailRow(tab, content);
            // The tab is captured by value because the loop variable is gone by the time a click
            // comes.
            connect(row, &QAbstractButton::clicked, this, [this, tab] { m_selection.select(tab); });
            column->addWidget(row);
            m_rows.append(row);
        }
    }
    column->addStretch(1);
    setWidget(content);
    // This has to follow `setWidget`, which turns the content's background filling on.
    content->setAutoFillBackground(false);
    connect(&selection, &SettingsSelection::changed, this, &SettingsRailGroups::follow);
    // The signal reports later changes only, so the tab that is already selected is marked here.
    follow();
}

SettingsRailRow* SettingsRailGroups::row(SettingsTab tab) const {
    for (SettingsRailRow* r : m_rows)
        if (r->tab() == tab)
            return r;
    return nullptr;
}

void SettingsRailGroups::follow() {
    const SettingsTab current = m_selection.current();
    // If the current tab has no row, this leaves every row unselected.
    for (SettingsRailRow* r : m_rows)
        r->setSelected(r->tab() == current);
}

}  // namespace varnu
