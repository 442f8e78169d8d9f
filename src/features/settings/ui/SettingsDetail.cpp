#include "features/settings/ui/SettingsDetail.h"

#include <QPainter>
#include <QVBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/settings/SettingsSelection.h"
#include "features/settings/ui/SettingsPane.h"

namespace varnu {

namespace {
constexpr qreal kTitlePoints = 17;
constexpr qreal kSubtitlePoints = 12;
constexpr int kStripSpacing = 4;
constexpr int kStripPadX = 24;
constexpr int kStripTop = 16;
constexpr int kStripBottom = 12;
}  // namespace

SettingsDetail::SettingsDetail(AppContext& app, SettingsModel& model, SettingsSelection& selection,
                               SettingsServices services, SettingsPanes panes, QWidget* parent)
    : QWidget(parent),
      m_context{app, model, selection, services, m_keep},
      m_panes(std::move(panes)) {
    setObjectName(QStringLiteral("settingsPage"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("settingsTitleStrip"));
    auto* stripColumn = new QVBoxLayout(strip);
    stripColumn->setContentsMargins(kStripPadX, kStripTop, kStripPadX, kStripBottom);
    stripColumn->setSpacing(kStripSpacing);
    m_title = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::SemiBold, kTitlePoints),
                              Role::Text, strip);
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    stripColumn->addWidget(m_title);
    m_subtitle = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, kSubtitlePoints),
                                 Role::TextMid, strip);
    m_subtitle->setObjectName(QStringLiteral("settingsSubtitle"));
    m_subtitle->setWordWrap(true);
    stripColumn->addWidget(m_subtitle);
    m_column->addWidget(strip);
    m_column->addWidget(new SettingsHairline(this));
    connect(&selection, &SettingsSelection::changed, this, &SettingsDetail::follow);
    follow();
    followTheme(this);
}

void SettingsDetail::follow() {
    const SettingsTab tab = m_context.selection.current();
    if (m_shown == tab)
        return;
    m_shown = tab;
    m_title->setText(SettingsCatalog::title(tab));
    m_subtitle->setText(SettingsCatalog::subtitle(tab));
    if (m_pane) {
        // Deleted once the event that led here has returned: it may hold the button that
        // was pressed. It stays a child meanwhile, so it never outlives the context it reads.
        m_pane->hide();
        m_pane->deleteLater();
    }
    m_pane = m_panes.make(tab, m_context);
    m_pane->setParent(this);
    m_column->addWidget(m_pane, 1);
    m_pane->show();
}

void SettingsDetail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), currentPalette().bgSoft);
}

}  // namespace varnu
