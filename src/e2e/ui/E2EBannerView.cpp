/*
 * Lays out one wrapped text and one flat button, and fills both from the banner last given to
 * show(). The banner is stored before the children are updated, and a click reads it again to
 * choose which of the two constructor callbacks runs. The constructor finishes by showing no
 * banner, so the widget starts hidden.
 */
#include "e2e/ui/E2EBannerView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "e2e/E2ETrustPresentation.h"

namespace varnu {
namespace {
constexpr int kRule = 1;
}  // namespace

E2EBannerView::E2EBannerView(std::function<void()> onVerify, std::function<void()> onReconnect,
                             QWidget* parent)
    : QWidget(parent), m_onVerify(std::move(onVerify)), m_onReconnect(std::move(onReconnect)) {
    setObjectName(QStringLiteral("e2eBanner"));
    auto* row = new QHBoxLayout(this);
    // The extra kRule at the bottom keeps the row clear of the line paintEvent draws along that
    // edge.
    row->setContentsMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m + kRule);
    row->setSpacing(Spacing::m);
    m_text = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                             Role::Warning, this);
    m_text->setObjectName(QStringLiteral("e2eBannerText"));
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("e2eBannerButton"));
    m_button->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // Connected once for the widget's life: the action is looked up at click time, so show() can
    // swap banners without reconnecting anything.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (!m_banner)
            return;
        if (m_banner->action == E2EBlock::Action::verifyFingerprint && m_onVerify)
            m_onVerify();
        else if (m_banner->action == E2EBlock::Action::reconnect && m_onReconnect)
            m_onReconnect();
    });
    followTheme(this);
    show(std::nullopt);
}

// This hides QWidget::show() for callers holding this type, so visibility follows the argument.
// With no banner the children keep their former contents, and text() still returns the last
// notice.
void E2EBannerView::show(const std::optional<E2EBanner>& banner) {
    m_banner = banner;
    setVisible(banner.has_value());
    if (!banner)
        return;
    m_text->setText(banner->text);
    m_text->setRole(banner->tone == Tone::failed ? Role::Danger : Role::Warning);
    setAccessibleName(banner->text);
    const std::optional<QString> action = E2ETrustPresentation::actionTitle(banner->action);
    // A banner without an action title hides the button, and the text then has the row to itself.
    m_button->setVisible(action.has_value());
    m_button->setText(action.value_or(QString()));
    m_button->setAccessibleName(action.value_or(QString()));
}

QString E2EBannerView::text() const {
    return m_text->text();
}

void E2EBannerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette& pal = currentPalette();
    p.fillRect(rect(), pal.bgQuiet);
    // With a height of 40 and kRule 1, the line fills the row of pixels at y 39.
    p.fillRect(QRect(0, height() - kRule, width(), kRule), pal.bgLine);
}

}  // namespace varnu
