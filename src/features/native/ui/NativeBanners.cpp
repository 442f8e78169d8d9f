/*
 * Shows a band of up to two cards above a page: a notice taken from the coordinator and a one-time
 * offer to turn notifications on. The cards are built once, in the constructor, and afterwards
 * only shown, hidden or given new text. Signals from the coordinator, the notifier and the app
 * model all lead to one method, which works out the whole visible state afresh, so their order
 * does not matter. The offer's buttons write to the notifier and then call that same method.
 */
#include "features/native/ui/NativeBanners.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingButton.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/ThemedPaint.h"
#include "features/native/NativeNotifier.h"
#include "features/native/VarnuNative.h"
#include "features/native/ui/NativeButton.h"
#include "features/native/ui/NativeNotice.h"
#include "state/AppModel.h"

namespace varnu {

namespace {

// A card on the elevated surface with a thin border, holding one view.
class BannerCard : public ThemedPaint<> {
public:
    // The layout reparents content to the card, so the card owns it from here on; callers may pass
    // a widget without a parent.
    BannerCard(QWidget* content, QWidget* parent) : ThemedPaint(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
        layout->addWidget(content);
    }

protected:
    void paint(QPainter& p, const Palette& pal) override {
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.bgElev);
        // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole stroke
        // inside the widget. At a width of 200 the path runs from 0.5 to 199.5 and the stroke
        // covers 0 to 200; without the inset, half of it would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::card,
                          Radius::card);
    }
};

ThemedLabel* prose(const QString& text, VarnuFont::Face face, qreal points, Role role,
                   QWidget* parent) {
    return ThemedLabel::wrapping(text, VarnuFont::font(face, points), role, parent);
}

// Returns a widget without a parent, which the caller must place in a parent; the card's layout
// does that. The two callbacks move into the buttons and live as long as they do.
QWidget* consentContent(std::function<void()> onEnable, std::function<void()> onDecline) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("nativeConsentCard"));
    auto* column = BareBox::columnOf(content, Spacing::m);
    // One line: the question and its answers. What the offer means waits behind Details, so
    // the card takes one line of the page above the list it would otherwise push down.
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Spacing::m);
    auto* question = new ElidedLabel(VarnuFont::font(VarnuFont::Face::SemiBold, 13), Role::Text,
                                     Qt::ElideRight, content);
    question->setObjectName(QStringLiteral("consentQuestion"));
    question->setFullText(QStringLiteral("Tell you when a workspace needs you?"));
    // The question alone has a stretch, so it takes the spare width, and in a narrow window it is
    // the part that is elided while the buttons keep their size.
    line->addWidget(question, 1);
    auto* enable =
        new NativeButton(QStringLiteral("Turn on"), true, true, std::move(onEnable), content);
    enable->setObjectName(QStringLiteral("consentTurnOn"));
    auto* decline =
        new NativeButton(QStringLiteral("Not now"), false, true, std::move(onDecline), content);
    decline->setObjectName(QStringLiteral("consentNotNow"));
    auto* more = new BillingButton(QStringLiteral("Details"), BillingButton::Kind::link, content);
    more->setObjectName(QStringLiteral("consentDetailsToggle"));
    more->setAccessibleName(QStringLiteral("Details"));
    line->addWidget(enable, 0, Qt::AlignVCenter);
    line->addWidget(decline, 0, Qt::AlignVCenter);
    line->addWidget(more, 0, Qt::AlignVCenter);
    column->addLayout(line);

    auto* details = new QWidget(content);
    details->setObjectName(QStringLiteral("consentDetails"));
    auto* rows = BareBox::columnOf(details, Spacing::m);
    rows->addWidget(prose(
        QStringLiteral("Varnu can post a notification when an agent stops and waits for input, "
                       "or when a session fails. Nothing else \u2014 no marketing, no summaries."),
        VarnuFont::Face::Regular, 12, Role::TextMid, details));
    rows->addWidget(
        prose(QStringLiteral("These are local: Varnu checks your workspaces while it's running "
                             "and notifies from what it finds. Your computer isn't registered "
                             "with any push service."),
              VarnuFont::Face::Regular, 11, Role::TextDim, details));
    rows->addWidget(prose(QStringLiteral("You can turn this on later in Settings ▸ Appearance."),
                          VarnuFont::Face::Regular, 11, Role::TextFaint, details));
    // Hidden before the card is first shown. A hidden widget takes no room in the layout, so the
    // card is one line tall until the details open.
    details->hide();
    column->addWidget(details);
    QObject::connect(more, &QAbstractButton::clicked, details, [more, details] {
        // Asks whether the details are hidden in their own right, whatever the state of the card
        // around them; isVisible would also be false whenever an ancestor is hidden. The link's
        // title and accessible name follow the new state together.
        const bool open = !details->isVisibleTo(details->parentWidget());
        details->setVisible(open);
        const QString title = open ? QStringLiteral("Hide details") : QStringLiteral("Details");
        more->setTitle(title);
        more->setAccessibleName(title);
    });
    return content;
}
}  // namespace

// Every condition must hold, and each is read anew at every call. With the app ready but no
// workspaces yet, the answer is no; when the first workspace arrives, workspacesChanged leads here
// again and the offer can appear. The flag dismissedHere covers this widget only, while didOffer
// and consent come from the notifier.
bool NativeBanners::offersConsent(bool dismissedHere, const NativeNotifier& notifier,
                                  const AppModel& app) {
    return !dismissedHere && notifier.isAvailable() && !notifier.didOffer() &&
           notifier.consent() == NativeNotifier::Consent::notAsked && !app.workspaces().isEmpty() &&
           app.phase().is(AppPhase::Kind::Ready);
}

// The app model is used without a check and must outlive the widget, whereas the coordinator is
// tested before each use. Both cards must exist before the first call to follow, which uses them
// unconditionally.
NativeBanners::NativeBanners(VarnuNative& native, AppModel& app, QWidget* parent)
    : QWidget(parent), m_native(&native), m_app(app) {
    setObjectName(QStringLiteral("nativeBanners"));
    // The cards keep to a centred column of at most kMaxWidth, margins included; the band is
    // as tall as the cards and pushes the page below it down.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSideMargin, kTopMargin, kSideMargin, kBottomMargin);
    row->setSpacing(0);
    row->addStretch(1);
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("nativeBannersColumn"));
    m_column->setMaximumWidth(kMaxWidth - 2 * kSideMargin);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column's stretch of 1000 against 1 on either side gives it nearly all the width until it
    // reaches its maximum. Beyond that the two side stretches share the rest equally, which
    // centres it.
    row->addWidget(m_column, 1000);
    row->addStretch(1);
    auto* column = BareBox::columnOf(m_column, kSpacing);

    // The dismiss callback lives in the notice widget and may outlast the coordinator, so it holds
    // a guarded pointer. It only clears the coordinator's notice; hiding the card is left to
    // follow.
    QPointer<VarnuNative> coordinator(&native);
    m_notice = new NativeNotice(QString(), Tone::waiting, [coordinator] {
        if (coordinator)
            coordinator->setNotice(std::nullopt);
    });
    m_noticeCard = new BannerCard(m_notice, m_column);
    m_noticeCard->setObjectName(QStringLiteral("nativeNoticeCard"));
    column->addWidget(m_noticeCard);

    NativeNotifier* notifier = &native.notifier();
    auto onEnable = [this, notifier] {
        // The card goes at once; the answer is recorded by the notifier.
        m_consentDismissed = true;
        // The flag is set before this call, so if the notifier signals a change from within it,
        // follow already finds the offer dismissed.
        notifier->setAllowed(true);
        follow();
    };
    // Declining calls markOffered and leaves setAllowed alone. The explicit follow is needed in
    // both answers because m_consentDismissed is this widget's own field and no signal announces
    // it.
    auto onDecline = [this, notifier] {
        notifier->markOffered();
        m_consentDismissed = true;
        follow();
    };
    m_consentCard = new BannerCard(consentContent(onEnable, onDecline), m_column);
    m_consentCard->setObjectName(QStringLiteral("nativeConsentBanner"));
    column->addWidget(m_consentCard);

    connect(&native, &VarnuNative::changed, this, &NativeBanners::follow);
    connect(notifier, &NativeNotifier::changed, this, &NativeBanners::follow);
    connect(&app, &AppModel::phaseChanged, this, &NativeBanners::follow);
    connect(&app, &AppModel::workspacesChanged, this, &NativeBanners::follow);
    // Sets the initial state, since the signals report only later changes; a notice already
    // waiting shows at once.
    follow();
}

void NativeBanners::follow() {
    if (!m_native)
        return;
    const std::optional<QString>& notice = m_native->notice();
    // With no notice the old text stays in the label, unseen, because the card is hidden just
    // below.
    if (notice)
        m_notice->setText(*notice);
    m_noticeCard->setVisible(notice.has_value());
    m_consentCard->setVisible(offersConsent(m_consentDismissed, m_native->notifier(), m_app));
    // Uses isVisibleTo, not isVisible: while the band is hidden, isVisible is false for both
    // cards, so the band could never show itself again. With both cards hidden the band goes too,
    // margins included, and leaves no gap above the page.
    setVisible(m_noticeCard->isVisibleTo(this) || m_consentCard->isVisibleTo(this));
}

}  // namespace varnu
