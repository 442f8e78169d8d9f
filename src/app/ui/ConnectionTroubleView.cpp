/*
 * Builds and drives the screen shown when the signed-in user could not be loaded: a fixed-width
 * column with a headline, an explanation, an optional error and three buttons. The constructor
 * lays everything out once; setPhase and setLoadError then only swap texts and refit the labels'
 * heights. A retry runs as a coroutine that may outlive the view, so it holds its own copy of the
 * reload action and checks that the view still exists before touching it again.
 */
#include "app/ui/ConnectionTroubleView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "app/RootRouting.h"
#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/AtmosphereGlow.h"
#include "design/ui/Themed.h"
#include "design/ui/Wordmark.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {
constexpr int kColumnWidth = 420;
constexpr qreal kHeadlinePoints = 20;

// A wrapped label as tall as its text needs in the column (never cut).
void fitHeight(QLabel* label) {
    // The height is fixed, so it must be worked out again after each change of text, with the font
    // and word wrap already set. An empty text gives 0 and takes no room.
    label->setFixedHeight(label->text().isEmpty() ? 0 : label->heightForWidth(kColumnWidth));
}

void setTextColor(QWidget* w, const QColor& color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    w->setPalette(pal);
}
}  // namespace

ConnectionTroubleView::ConnectionTroubleView(Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)) {
    setObjectName("connectionTrouble");

    m_wordmark = new Wordmark(this);
    m_headline = new QLabel(this);
    m_headline->setObjectName("troubleHeadline");
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setFont(VarnuFont::font(VarnuFont::Face::SemiBold, kHeadlinePoints));
    m_explanation = new QLabel(this);
    m_explanation->setObjectName("troubleExplanation");
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setWordWrap(true);
    m_explanation->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::headline));
    m_error = new QLabel(this);
    m_error->setObjectName("troubleError");
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_error->setFont(VarnuFont::monospace(TypeScale::caption));
    m_error->hide();

    m_retry = new BillingButton(QStringLiteral("Retry now"), BillingButton::Kind::ink, this);
    m_retry->setObjectName("troubleRetry");
    m_retry->setBusyTitle(QStringLiteral("Retrying…"));
    m_relaunch =
        new BillingButton(QStringLiteral("Relaunch Varnu"), BillingButton::Kind::quiet, this);
    m_relaunch->setObjectName("troubleRelaunch");
    m_status = new BillingButton(QStringLiteral("Varnu status"), BillingButton::Kind::link, this);
    m_status->setObjectName("troubleStatus");
    for (BillingButton* b : {m_retry, m_relaunch, m_status})
        b->setAccessibleName(b->title());
    // A click handler cannot await, so the coroutine is started and left to run; retryNow itself
    // turns away overlapping clicks.
    connect(m_retry, &BillingButton::clicked, this, [this] { detach(retryNow(), "retry now"); });
    connect(m_relaunch, &BillingButton::clicked, this, [this] {
        // Calling an empty std::function throws, so an action that was not supplied makes the
        // click do nothing.
        if (m_actions.relaunch)
            m_actions.relaunch();
    });
    connect(m_status, &BillingButton::clicked, this, [this] {
        if (m_actions.openStatus)
            m_actions.openStatus();
    });

    auto* column = new QWidget(this);
    column->setFixedWidth(kColumnWidth);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(m_wordmark, 0, Qt::AlignLeft);
    v->addSpacing(Spacing::xxl);
    v->addWidget(m_headline);
    v->addSpacing(Spacing::m);
    v->addWidget(m_explanation);
    m_errorGap = new QWidget(column);
    m_errorGap->setFixedHeight(Spacing::l);
    m_errorGap->hide();  // the gap above the error exists only with the error
    v->addWidget(m_errorGap);
    v->addWidget(m_error);
    v->addSpacing(Spacing::xl);
    auto* row = new QHBoxLayout();
    row->setSpacing(Spacing::m);
    row->addWidget(m_retry);
    row->addWidget(m_relaunch);
    row->addWidget(m_status);
    // Takes up the spare width, so the buttons stay together at the left edge of the column.
    row->addStretch(1);
    v->addLayout(row);

    // Equal stretches above and below keep the column centred vertically at any window height.
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    // Comes after the fonts and word wrap are set, because setPhase measures the explanation with
    // them. It gives the labels a text until a caller names another phase.
    setPhase(AppPhase::ready());
    applyTheme();
    followTheme(this, [this] { applyTheme(); });
}

void ConnectionTroubleView::setPhase(const AppPhase& phase) {
    const ConnectionTroubleTexts texts = connectionTroubleTexts(phase);
    m_headline->setText(texts.headline);
    m_explanation->setText(texts.explanation);
    fitHeight(m_explanation);
}

void ConnectionTroubleView::setLoadError(const std::optional<QString>& error) {
    // No value and an empty string both mean no error: for "", show is false, the text is cleared,
    // the height becomes 0, and the label and its gap are hidden together.
    const bool show = error && !error->isEmpty();
    m_error->setText(show ? troubleErrorText(*error) : QString());
    fitHeight(m_error);
    m_error->setVisible(show);
    m_errorGap->setVisible(show);
}

void ConnectionTroubleView::setRetrying(bool retrying) {
    // The flag that blocks a second retry and the button's busy look change only here, so they
    // cannot disagree.
    m_retrying = retrying;
    m_retry->setBusy(retrying);
}

QCoro::Task<> ConnectionTroubleView::retryNow() {
    if (m_retrying || !m_actions.reload)
        co_return;
    // Becomes null if the view is destroyed during the await; clearing the busy state would then
    // touch freed memory.
    QPointer<ConnectionTroubleView> self(this);
    // Held by value: the view may go away (the reload loaded the user) while it runs.
    auto reload = m_actions.reload;
    setRetrying(true);
    // Relies on reload never throwing: an exception would skip the reset below and leave the
    // button busy, with further retries refused.
    co_await reload();
    if (self)
        setRetrying(false);
}

void ConnectionTroubleView::applyTheme() {
    const Palette& palette = Theme::current().palette();
    setTextColor(m_headline, palette.text);
    setTextColor(m_explanation, palette.textMid);
    setTextColor(m_error, palette.textDim);
    // The background is not held in a palette: paintEvent reads the theme afresh, so a repaint has
    // to be requested.
    update();
}

void ConnectionTroubleView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The fill goes first, since the glow is painted over it.
    p.fillRect(rect(), Theme::current().palette().bg);
    AtmosphereGlow::paint(p, rect(), Theme::current().isDark());
}

}  // namespace varnu
