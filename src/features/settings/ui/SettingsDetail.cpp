/*
 * Shows the pane of the selected settings tab beneath a strip with its title, subtitle and Back
 * button. Each change of the selection leads to follow(), which swaps the texts and replaces the
 * old pane with a new one made by the pane factory. Back and Escape share one leave function, set
 * from outside through setBack(). Key events reach this page only after the focused control has
 * passed them up.
 */
#include "features/settings/ui/SettingsDetail.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/ReadingOrder.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/settings/SettingsSelection.h"
#include "features/settings/ui/SettingsPane.h"

namespace varnu {

namespace {

// A text field that holds something the person typed: Escape there must not drop it.
bool holdsTyping(const QWidget* w) {
    // Read-only text does not count, since Escape cannot lose any typing there. Widgets of other
    // kinds fall through to false.
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly() && !line->text().isEmpty();
    if (auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly() && !text->document()->isEmpty();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly() && !plain->document()->isEmpty();
    return false;
}
}  // namespace

// Builds the fixed strip and the hairline first, so the pane added by follow() lands beneath them.
// follow() also needs the title and subtitle labels to exist.
SettingsDetail::SettingsDetail(AppContext& app, SettingsModel& model, SettingsSelection& selection,
                               SettingsServices services, SettingsPanes panes, QWidget* parent)
    : QWidget(parent), m_context{app, model, selection, services}, m_panes(std::move(panes)) {
    setObjectName(QStringLiteral("settingsPage"));
    m_column = BareBox::columnOf(this, 0);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("settingsTitleStrip"));
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(Spacing::section, Spacing::xl, Spacing::section, Spacing::l);
    stripRow->setSpacing(Spacing::xl);
    auto* stripColumn = new QVBoxLayout;
    stripColumn->setContentsMargins(0, 0, 0, 0);
    stripColumn->setSpacing(Spacing::xs);
    stripRow->addLayout(stripColumn, 1);
    // m_leave is read at the moment of the click, so setBack() can replace it later without
    // rewiring the button.
    m_back = new SettingsQuietButton(QStringLiteral("Back"), [this] {
        if (m_leave)
            m_leave();
    });
    m_back->setObjectName(QStringLiteral("settingsBack"));
    m_back->setToolTip(PlainToolTip::of(QStringLiteral("Back to where you were (Esc)")));
    m_back->hide();
    stripRow->addWidget(m_back, 0, Qt::AlignTop);
    m_title = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::title),
                              Role::Text, strip);
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    stripColumn->addWidget(m_title);
    m_subtitle = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                                 Role::TextMid, strip);
    m_subtitle->setObjectName(QStringLiteral("settingsSubtitle"));
    m_subtitle->setWordWrap(true);
    stripColumn->addWidget(m_subtitle);
    m_column->addWidget(strip);
    m_column->addWidget(new SettingsHairline(this));
    // The direct call to follow() shows the tab that is already selected. It also gives m_shown
    // its value, which shownTab() dereferences without a test.
    connect(&selection, &SettingsSelection::changed, this, &SettingsDetail::follow);
    follow();
    followTheme(this);
}

void SettingsDetail::follow() {
    const SettingsTab tab = m_context.selection.current();
    // Choosing the shown tab again keeps its pane and whatever was typed there. On the first call
    // m_shown is empty and equals no tab, so a pane is made.
    if (m_shown == tab)
        return;
    m_shown = tab;
    m_title->setText(SettingsCatalog::title(tab));
    m_subtitle->setText(SettingsCatalog::subtitle(tab));
    // Hiding takes effect at once, so the layout gives the old pane no room beside the new one
    // while it waits to be deleted.
    if (m_pane) {
        // Deleted once the event that led here has returned: it may hold the button that
        // was pressed. It stays a child meanwhile, so it never outlives the context it reads.
        m_pane->hide();
        m_pane->deleteLater();
    }
    m_pane = m_panes.make(tab, m_context);
    // Setting a parent hides a widget in Qt, hence the explicit show() at the end. The stretch of
    // 1 gives the pane the height left below the strip.
    m_pane->setParent(this);
    m_column->addWidget(m_pane, 1);
    m_pane->show();
}

// An empty function hides the button and also turns Escape off, since keyPressEvent() tests
// m_leave.
void SettingsDetail::setBack(std::function<void()> back) {
    m_leave = std::move(back);
    m_back->setVisible(bool(m_leave));
}

QWidget* SettingsDetail::backButton() const {
    return m_back;
}

// Tries the order on the page first and falls back to Qt's own focus chain when step() returns
// false.
bool SettingsDetail::focusNextPrevChild(bool next) {
    return ReadingOrder::step(this, next) || QWidget::focusNextPrevChild(next);
}

void SettingsDetail::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control left alone come here.
    QWidget* focus = window()->focusWidget();
    // The focus may be nowhere or in another part of the window. Return then presses nothing.
    const bool inside = focus && isAncestorOf(focus);
    // The Enter key on the number pad carries KeypadModifier. Masking it out lets that key count
    // as plain, while Shift or Ctrl still rules the shortcut out.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        mods == Qt::NoModifier && inside) {
        if (auto* button = qobject_cast<QAbstractButton*>(focus); button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && m_leave) {
        // From a field with typing in it, Escape first steps out to Back: nothing is lost.
        if (inside && holdsTyping(focus)) {
            // With "abc" in a field, the first Escape moves the focus to Back and the text stays.
            // The second finds a button in focus, not a field, and leaves.
            m_back->setFocus(Qt::ShortcutFocusReason);
            return;
        }
        m_leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsDetail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), currentPalette().bgSoft);
}

}  // namespace varnu
