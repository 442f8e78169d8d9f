/*
 * Loads the single sign-on providers and shows a button for each, or a message with a retry if
 * loading fails. reload() sets the state to loading, clears the column and starts load(), which
 * stores the answer and calls rebuild() again; the column is made from m_state and m_providers
 * alone. A load that finishes after the widget is gone, or after a newer load began, is dropped.
 */
#include "features/auth/ui/SsoButtons.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/auth/AuthService.h"
#include "features/auth/ui/AuthButtons.h"

namespace varnu {

namespace {

constexpr int kHeight = 30;

QFont buttonFont() {
    return VarnuFont::font(VarnuFont::Face::Medium, TypeScale::body);
}

// A full-width outlined button: the secondary way in, quieter than the form's own button.
class OutlineButton : public QAbstractButton {
public:
    explicit OutlineButton(const QString& title) {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the button when the pointer enters or leaves, which the underMouse()
        // test in paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
        followTheme(this);
    }
    // The width is the text plus 32 in total: a title 120 wide asks for 152 by 30. The minimum is
    // the same, so a layout has no reason to squeeze the title.
    QSize sizeHint() const override {
        return {QFontMetrics(buttonFont()).horizontalAdvance(text()) + 32, kHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = Theme::current().palette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A one-pixel pen is centred on its path, so the box is moved in by half a pixel to fall
        // on whole pixels. At a width of 200 the path runs from 0.5 to 199.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isEnabled() && (underMouse() || isDown()))
            Shapes::fill(p, box, Radius::control, isDown() ? pal.surfaceActive : pal.surfaceHover);
        p.setPen(QPen(hasFocus() ? pal.accent : pal.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, Radius::control, Radius::control);
        p.setFont(buttonFont());
        p.setPen(isEnabled() ? pal.text : pal.textFaint);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

}  // namespace

// The first load starts here, so the service must be usable already and must outlive this widget.
SsoButtons::SsoButtons(AuthService& service, std::function<void(const SsoProvider&)> start,
                       QWidget* parent)
    : QWidget(parent), m_service(service), m_start(std::move(start)) {
    setObjectName(QStringLiteral("ssoButtons"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, Spacing::l, 0, 0);
    m_column->setSpacing(Spacing::m);
    reload();
}

// The rebuild takes the old buttons or the failure text away at once. The new ticket is how a load
// still running learns that its answer is out of date.
void SsoButtons::reload() {
    m_state = State::loading;
    rebuild();
    detach(load(m_loads.begin()), "single sign-on providers");
}

// The widget may be deleted while this waits, so after the co_await no member is touched until
// `self` has been checked. Results are held in locals for the same reason, and so that an outdated
// answer cannot overwrite a newer one.
QCoro::Task<> SsoButtons::load(Generation::Ticket ticket) {
    QPointer<SsoButtons> self(this);
    AuthService& service = m_service;
    std::vector<SsoProvider> providers;
    bool failed = false;
    try {
        // The call is made inside the try as well, so an exception thrown before the wait counts
        // as a failed load just like one thrown during it.
        auto call = service.ssoProviders();
        providers = co_await std::move(call);
    } catch (...) {
        failed = true;
    }
    if (!self || !self->m_loads.isCurrent(ticket))
        co_return;
    // After a failure this list is empty, so providers from an earlier load do not survive it.
    self->m_providers = std::move(providers);
    self->m_state = failed ? State::failed : State::ready;
    self->rebuild();
}

// The value is kept for buttons that do not exist yet: disabled during a load, they are created
// disabled when the answer comes. The retry button is not in m_buttons and stays usable.
void SsoButtons::setButtonsEnabled(bool enabled) {
    m_enabled = enabled;
    for (QWidget* button : m_buttons)
        button->setEnabled(enabled);
}

void SsoButtons::rebuild() {
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The pressed button may be the one going: it is deleted once its click is done.
            w->hide();
            // Unparenting takes effect at once, unlike deleteLater(), so keepTabOrder() no longer
            // finds the old buttons among the children.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // These pointers refer to widgets now waiting to be deleted; setButtonsEnabled() must not
    // reach them.
    m_buttons.clear();
    if (m_state == State::failed) {
        auto* text = new ThemedLabel(
            QStringLiteral("Couldn’t load the other ways to sign in — email and password work "
                           "regardless."),
            VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote), Role::TextMid);
        text->setObjectName(QStringLiteral("ssoFailure"));
        text->setWordWrap(true);
        auto* retry = new AuthTextButton(QStringLiteral("Try again"));
        retry->setObjectName(QStringLiteral("ssoRetry"));
        connect(retry, &QAbstractButton::clicked, this, &SsoButtons::reload);
        m_column->addWidget(text);
        m_column->addWidget(retry, 0, Qt::AlignLeft);
    } else if (m_state == State::ready && !m_providers.empty()) {
        auto* divider = new QWidget;
        auto* row = BareBox::rowOf(divider, 10);
        row->addWidget(new BillingHairline(Qt::Horizontal), 1, Qt::AlignVCenter);
        row->addWidget(new ThemedLabel(
            QStringLiteral("or"), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
            Role::TextDim));
        row->addWidget(new BillingHairline(Qt::Horizontal), 1, Qt::AlignVCenter);
        m_column->addWidget(divider);
        for (const SsoProvider& provider : m_providers) {
            auto* button = new OutlineButton(QStringLiteral("Sign in with ") + provider.label);
            button->setObjectName(QStringLiteral("sso_") + provider.id);
            button->setEnabled(m_enabled);
            // The provider is captured by value because the next load replaces m_providers, and a
            // reference into it would dangle.
            connect(button, &QAbstractButton::clicked, this, [this, provider] {
                if (m_start)
                    m_start(provider);
            });
            m_column->addWidget(button);
            m_buttons.append(button);
        }
    }
    // Hiding the whole widget, not just leaving it empty, also removes its top margin from the
    // form.
    setVisible(m_state == State::failed || (m_state == State::ready && !m_providers.empty()));
    updateGeometry();
    keepTabOrder();
}

// Buttons made after the answer arrives join the window's focus chain at its end, behind
// every later control of the screen; Tab reaches them where they stand instead.
void SsoButtons::keepTabOrder() {
    // Walks back to the nearest control that Tab can reach and strings the buttons behind it: with
    // A in front and buttons B and C, the order becomes A, B, C. The chain is a ring, so arriving
    // back at this widget means there is nothing to attach to.
    QWidget* before = previousInFocusChain();
    while (before && before != this && !(before->focusPolicy() & Qt::TabFocus))
        before = before->previousInFocusChain();
    if (!before || before == this)
        return;
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        QWidget::setTabOrder(before, button);
        before = button;
    }
}

}  // namespace varnu
