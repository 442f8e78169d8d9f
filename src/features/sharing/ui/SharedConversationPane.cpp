/*
 * Shows one shared conversation and runs the watcher that feeds it. The pane owns its
 * ConversationModel for its whole life, while the watcher exists only between a show and a hide
 * event and is given that model to write to. Show, hide, a newer share and the watcher's changed()
 * lead to refresh(), which sets the strip, the reconnect band and the page from m_share and
 * m_watch. placeMessage() fits the message page to the width, after a resize as well.
 */
#include "features/sharing/ui/SharedConversationPane.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "attach/TranscriptWatchSession.h"
#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/AgentMark.h"
#include "design/ui/AtmosphereGlow.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/conversation/ConversationModel.h"
#include "features/conversation/ui/ConversationPane.h"
#include "features/sharing/SharePresentation.h"

namespace varnu {

namespace {

constexpr qreal kAgentSide = 16;
constexpr qreal kBadgeSymbolPoints = 10;
constexpr int kMessageMaxWidth = 420;

// The reconnect band: a quiet fill with its rule along the bottom.
class Band final : public QWidget {
public:
    explicit Band(QWidget* parent) : QWidget(parent) { followTheme(this); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), currentPalette().bgQuiet);
        p.fillRect(QRect(0, height() - 1, width(), 1), currentPalette().bgLine);
    }
};

}  // namespace

SharedConversationPane::SharedConversationPane(TranscriptShare share, MakeWatcher makeWatcher,
                                               Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_share(std::move(share)),
      m_makeWatcher(std::move(makeWatcher)),
      m_conversation(std::make_unique<ConversationModel>(clock)) {
    setObjectName(QStringLiteral("sharedConversationPane"));
    followTheme(this);
    auto* column = BareBox::columnOf(this, 0);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("sharedStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m);
    row->setSpacing(Spacing::m);
    m_agent = new AgentMark(SharePresentation::agentOf(m_share), kAgentSide, strip);
    m_title = new ElidedLabel(VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body),
                              Role::Text, Qt::ElideRight, strip);
    m_title->setObjectName(QStringLiteral("sharedTitle"));
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Not elided: its help is the sharer's address, not the text it cuts.
    m_sharedBy =
        new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                        Role::TextMid, strip);
    m_sharedBy->setObjectName(QStringLiteral("sharedBy"));
    m_sharedBy->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_sharedBy->setMinimumWidth(0);
    m_badge = new QWidget(strip);
    m_badge->setObjectName(QStringLiteral("readOnlyBadge"));
    auto* badge = BareBox::rowOf(m_badge, Spacing::xxs);
    badge->addWidget(new SymbolView(QStringLiteral("eye"), kBadgeSymbolPoints, Role::TextDim));
    badge->addWidget(new ThemedLabel(QStringLiteral("Read only"),
                                     VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                                     Role::TextDim));
    row->addWidget(m_agent);
    // The title and the gap after the sharer both have stretch factor 1. refresh() caps the title
    // at the width of its text, so the room a short title cannot use goes to the gap.
    row->addWidget(m_title, 1);
    row->addWidget(m_sharedBy, 0);
    row->addStretch(1);
    row->addSpacing(Spacing::l);
    row->addWidget(m_badge);
    column->addWidget(strip);
    column->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, this));

    m_band = new Band(this);
    m_band->setObjectName(QStringLiteral("reconnectBand"));
    auto* bandRow = new QHBoxLayout(m_band);
    // One pixel more below than above makes room for the rule that Band draws in its bottom row.
    bandRow->setContentsMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m + 1);
    m_bandText =
        new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                        Role::Warning, m_band);
    m_bandText->setObjectName(QStringLiteral("reconnectLine"));
    m_bandText->setWordWrap(true);
    bandRow->addWidget(m_bandText, 1);
    m_band->hide();
    column->addWidget(m_band);

    m_content = new QStackedWidget(this);
    m_message = new QWidget(m_content);
    m_message->setObjectName(QStringLiteral("sharedMessage"));
    auto* outer = new QVBoxLayout(m_message);
    outer->addStretch(1);
    auto* inner = new QWidget(m_message);
    m_messageColumn = inner;
    auto* lines = BareBox::columnOf(inner, Spacing::xs);
    m_messageTitle = new ThemedLabel(
        QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body), Role::Text);
    m_messageTitle->setObjectName(QStringLiteral("sharedMessageTitle"));
    m_messageDetail = new ThemedLabel(
        QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote), Role::TextMid);
    m_messageDetail->setObjectName(QStringLiteral("sharedMessageDetail"));
    for (ThemedLabel* l : {m_messageTitle, m_messageDetail}) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignHCenter);
        lines->addWidget(l);
    }
    outer->addWidget(inner, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    // A child of m_content, so that the destructor's delete removes it together with the message
    // page.
    m_pane = new ConversationPane(*m_conversation, {}, m_content);
    m_content->addWidget(m_message);
    m_content->addWidget(m_pane);
    column->addWidget(m_content, 1);
    // Runs last, because it writes to the strip, the band and both pages, which must all exist by
    // then.
    refresh();
}

SharedConversationPane::~SharedConversationPane() {
    // The watcher and the views of the conversation go before the conversation.
    m_watch.reset();
    // Qt deletes child widgets in the QWidget destructor, which runs after the members of this
    // class are gone. Left to that, the ConversationPane would for a while refer to a destroyed
    // m_conversation.
    delete m_content;
}

void SharedConversationPane::setShare(const TranscriptShare& share) {
    if (share == m_share)
        return;
    m_share = share;
    refresh();
}

void SharedConversationPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // One watcher at a time: a show event that finds one running, or no factory to make one, does
    // nothing more.
    if (m_watch || !m_makeWatcher)
        return;
    m_watch = m_makeWatcher(*m_conversation);
    if (!m_watch)
        return;
    // Connected before open(), so a change reported while it opens is not missed.
    connect(m_watch.get(), &TranscriptWatchSession::changed, this,
            &SharedConversationPane::refresh);
    m_watch->open(m_share);
    refresh();
}

void SharedConversationPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!m_watch)
        return;
    // Closed, then destroyed, and only then refreshed: with m_watch empty the reconnect band goes
    // away and the page is chosen without a watcher. The conversation model stays, and the next
    // show gives it to a new watcher.
    m_watch->close();
    m_watch.reset();
    refresh();
}

void SharedConversationPane::refresh() {
    m_agent->setToolTip(QString());
    // m_agent is declared as a plain QWidget; the cast holds because the constructor makes it an
    // AgentMark, and the two must change together.
    static_cast<AgentMark*>(m_agent)->setAgent(SharePresentation::agentOf(m_share));
    m_title->setFullText(m_share.title());
    // The title takes what it needs, the flexible space the rest.
    m_title->setMaximumWidth(QFontMetrics(m_title->font()).horizontalAdvance(m_share.title()) + 2);
    placeMessage();
    m_sharedBy->setText(QStringLiteral("shared by ") + m_share.sharedByLabel());
    m_sharedBy->setToolTip(SharePresentation::sharedByHelp(m_share));
    m_badge->setToolTip(SharePresentation::readOnlyHelp(m_share));
    m_badge->setAccessibleName(QStringLiteral("Read only"));
    m_badge->setAccessibleDescription(SharePresentation::readOnlyHelp(m_share));

    const std::optional<QString> line = m_watch ? m_watch->reconnectLine() : std::nullopt;
    m_bandText->setText(line.value_or(QString()));
    m_band->setVisible(line.has_value());

    const SharePresentation::PaneContent content = SharePresentation::pane(m_share, m_watch.get());
    if (content.kind == SharePresentation::PaneContent::Kind::message) {
        m_messageTitle->setText(content.title);
        m_messageDetail->setText(content.detail.value_or(QString()));
        m_messageDetail->setVisible(content.detail.has_value());
        // Placed a second time because the heights depend on the texts just set; the call further
        // up measured the earlier ones.
        placeMessage();
        m_content->setCurrentWidget(m_message);
    } else {
        m_content->setCurrentWidget(m_pane);
    }
}

void SharedConversationPane::placeMessage() {
    // Wrapped lines need a width to wrap at: the message column is as wide as it may be.
    const int room = width() > 2 * Spacing::xl ? width() - 2 * Spacing::xl : kMessageMaxWidth;
    // The smaller of 420 and the pane's width less both side margins. A width that leaves no room,
    // such as 0, falls back to 420.
    const int column = std::min(kMessageMaxWidth, room);
    // The width is fixed first; each label then gets at least the height its text needs when
    // wrapped at that width, so a long detail is not cut off.
    m_messageColumn->setFixedWidth(column);
    for (ThemedLabel* l : {m_messageTitle, m_messageDetail})
        l->setMinimumHeight(l->heightForWidth(column));
}

void SharedConversationPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width moves the line breaks, so the heights have to be measured again.
    placeMessage();
}

void SharedConversationPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), currentPalette().bgSoft);
    // Drawn over the fill but under the strip and the content, as Qt paints children after their
    // parent.
    AtmosphereGlow::paint(p, QRectF(rect()), Theme::current().isDark());
}

}  // namespace varnu
