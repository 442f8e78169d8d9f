/*
 * Shows one row built from a presentation that is worked out again from the controls model, the
 * workspace id and the origin. The child widgets are created once, and refresh() alone decides
 * which of them are visible. The model's changed signal, the setters and a change of parent all
 * lead there. Dismiss only tells the model, and the row changes when the model signals back.
 */
#include "features/session_controls/ui/SessionStatusView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "design/VarnuFont.h"
#include "design/ui/BillingSpinner.h"
#include "design/ui/IconButton.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/session_controls/SessionControlsModel.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {

constexpr int kStripeWidth = 2;
constexpr int kRuleHeight = 1;

// The danger stripe at the leading edge of a failure, as tall as the row.
class FailureStripe final : public QWidget {
public:
    explicit FailureStripe(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("sessionNoticeStripe"));
        setFixedWidth(kStripeWidth);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), currentPalette().danger);
    }
};

}  // namespace

SessionStatusView::SessionStatusView(SessionControlsModel& controls, QString workspaceId,
                                     SessionCommandOrigin origin, const Style& style,
                                     QWidget* parent)
    : QWidget(parent),
      m_controls(&controls),
      m_workspaceId(std::move(workspaceId)),
      m_origin(origin),
      m_style(style) {
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(style.padding);
    m_row->setSpacing(style.spacing);

    m_stripe = new FailureStripe(this);
    m_spinner = new BillingSpinner(this);
    m_spinner->setObjectName(QStringLiteral("sessionStatusSpinner"));
    m_spinner->setFixedSize(style.spinnerSide, style.spinnerSide);
    m_text = new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, style.textPoints),
                             Role::TextDim, this);
    m_text->setObjectName(QStringLiteral("sessionStatusText"));
    m_text->setWordWrap(true);
    QSizePolicy textPolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Lets the layout ask how tall the wrapped text is at a given width, so a long notice makes
    // the row taller.
    textPolicy.setHeightForWidth(true);
    m_text->setSizePolicy(textPolicy);
    // An empty frame in the style means a square around the symbol, rounded up to whole pixels: a
    // box side of 12.3 gives 13 by 13.
    const QSize frame = style.dismissFrame.isEmpty()
                            ? QSize(int(std::ceil(Symbols::boxSide(style.dismissPoints))),
                                    int(std::ceil(Symbols::boxSide(style.dismissPoints))))
                            : style.dismissFrame;
    m_dismiss = new IconButton(QStringLiteral("xmark"), style.dismissPoints, style.dismissTint,
                               QStringLiteral("Dismiss"), frame, IconButton::Wash::none, this);
    m_dismiss->setObjectName(QStringLiteral("sessionNoticeDismiss"));
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] {
        if (m_controls)
            m_controls->dismissNotice();
    });

    // Hidden widgets take no room in the layout, so whichever of the stripe, spinner or text is
    // first visible stands at the leading edge.
    m_row->addWidget(m_stripe);
    m_row->addWidget(m_spinner);
    m_row->addWidget(m_text, 1);
    // This gap is a layout item of its own and stays even while the dismiss button is hidden.
    m_row->addSpacing(style.minimumGap);
    m_row->addWidget(m_dismiss);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    connect(&controls, &SessionControlsModel::changed, this, &SessionStatusView::refresh);
    followTheme(this);
    // Has to follow the creation of all the children and their place in the row, because refresh()
    // uses them without null checks.
    refresh();
}

SessionStatusView::~SessionStatusView() = default;

void SessionStatusView::setWorkspaceId(const QString& workspaceId) {
    if (workspaceId == m_workspaceId)
        return;
    m_workspaceId = workspaceId;
    refresh();
}

// A second call replaces the first pair. An empty `when` turns the extra origin off.
void SessionStatusView::showAlso(SessionCommandOrigin origin,
                                 std::function<bool(const QString&)> when) {
    m_alsoOrigin = origin;
    m_alsoWhen = std::move(when);
    refresh();
}

void SessionStatusView::refresh() {
    SessionStatusPresentation now =
        m_controls ? SessionStatusPresentation::of(*m_controls, m_workspaceId, m_origin)
                   : SessionStatusPresentation{};
    // The view's own origin comes first. The other one is asked only when the own one has nothing
    // and the predicate holds, and it may have nothing to say either, which leaves the row hidden.
    if (now.kind == SessionStatusPresentation::Kind::nothing && m_controls && m_alsoOrigin &&
        m_alsoWhen && m_alsoWhen(m_workspaceId))
        now = SessionStatusPresentation::of(*m_controls, m_workspaceId, *m_alsoOrigin);
    m_shown = now;
    using Kind = SessionStatusPresentation::Kind;
    const bool running = now.kind == Kind::running;
    const bool notice = now.kind == Kind::notice;
    // The stripe needs both a notice and the presentation's own flag, so a notice without the flag
    // shows only its text and Dismiss.
    m_stripe->setVisible(notice && now.stripe);
    m_spinner->setVisible(running);
    m_dismiss->setVisible(notice);
    m_text->setText(now.text);
    m_text->setRole(now.textRole);
    // A running row centres its items; a notice hangs from the top, its text free to wrap.
    const Qt::Alignment align = running ? Qt::AlignVCenter : Qt::AlignTop;
    m_row->setAlignment(m_spinner, align);
    m_row->setAlignment(m_text, align);
    m_row->setAlignment(m_dismiss, align);
    setAccessibleName(now.text);
    // A view inside a page hides itself while it has nothing to say (a window of its own
    // is left to whoever shows it).
    if (!isWindow())
        setVisible(now.kind != Kind::nothing);
    // New text or visibility changes the size this view wants, and the parent layout has to be
    // told.
    updateGeometry();
    update();
}

void SessionStatusView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Gaining or losing a parent can change isWindow(), which decides whether refresh() may hide
    // the view. A view made without a parent and then put into a page gets its visibility set
    // here.
    if (event->type() == QEvent::ParentChange)
        refresh();
}

void SessionStatusView::paintEvent(QPaintEvent*) {
    if (!m_style.filled)
        return;
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.fillRect(rect(), pal.bgQuiet);
    // Drawn over the fill on the last pixel row: at a height of 30 the rule lies at y 29.
    p.fillRect(QRect(0, height() - kRuleHeight, width(), kRuleHeight), pal.bgLine);
}

}  // namespace varnu
