/*
 * Buttons for settings, built on KitButton with one shared look. The ink and quiet kinds are
 * measured and painted by the base class, while the destructive kind is measured and painted here.
 * The small classes only choose a kind and pass their title, busy title and action down to
 * SettingsButton, which runs the action on a click.
 */
#include "design/ui/SettingsButtons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
// Shared by the look and by the destructive size hint, so the kinds keep the same least height.
constexpr qreal kMinHeight = 28;

const KitButton::Look kLook{.objectName = "settingsButton",
                            .radius = 8,
                            .padX = Spacing::l,
                            .minHeight = kMinHeight,
                            .linkMinHeight = 0,
                            .inkPoints = TypeScale::body,
                            .quietPoints = TypeScale::body,
                            .linkPoints = 12,
                            .inkLabel = Role::Bg,
                            .quietLabel = Role::TextMid,
                            .linkLabel = Role::Accent,
                            .busySpins = false,
                            .strongFocus = true};

// Measuring and painting both take their font from here; with two different fonts the label could
// outgrow its button.
QFont destructiveFont() {
    return VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body);
}
}  // namespace

SettingsButton::SettingsButton(const QString& title, std::optional<QString> busyTitle, Kind kind,
                               std::function<void()> action, QWidget* parent)
    : KitButton(kLook, title, kind, parent) {
    setBusyTitle(std::move(busyTitle));
    // An empty action is not connected, since calling an empty std::function throws.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void SettingsButton::set(bool busy, bool enabled) {
    setBusy(busy);
    setAllowed(enabled);
}

QSize SettingsButton::sizeHint() const {
    if (kind() != Kind::destructive)
        return KitButton::sizeHint();
    const QFontMetricsF fm(destructiveFont());
    // Rounded up so the label is not cut: a label 61.2 wide with 16 on each side would give 94.
    // The height is the font's, but at least kMinHeight, so 17.4 gives 28. The title measured is
    // the one shown now, so the hint can change with it.
    return QSize(int(std::ceil(fm.horizontalAdvance(shownTitle()) + 2 * Spacing::l)),
                 int(std::max(kMinHeight, std::ceil(fm.height()))));
}

void SettingsButton::paintEvent(QPaintEvent* event) {
    if (kind() != Kind::destructive) {
        KitButton::paintEvent(event);
        return;
    }
    const Palette& pal = currentPalette();
    const bool live = isLive();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border and the label follow the same state, so a button that is not live loses the
    // danger colour in both.
    Shapes::strokeInside(p, QRectF(rect()), Radius::control, live ? pal.danger : pal.hairline);
    p.setFont(destructiveFont());
    p.setPen(live ? pal.danger : pal.textFaint);
    p.drawText(QRectF(rect()), Qt::AlignCenter, shownTitle());
}

SettingsInkButton::SettingsInkButton(const QString& title, std::optional<QString> busyTitle,
                                     std::function<void()> action, QWidget* parent)
    : SettingsButton(title, std::move(busyTitle), Kind::ink, std::move(action), parent) {}

// Takes no busy title, so none is set for this kind.
SettingsQuietButton::SettingsQuietButton(const QString& title, std::function<void()> action,
                                         QWidget* parent)
    : SettingsButton(title, std::nullopt, Kind::quiet, std::move(action), parent) {}

SettingsDestructiveButton::SettingsDestructiveButton(const QString& title,
                                                     std::optional<QString> busyTitle,
                                                     std::function<void()> action, QWidget* parent)
    : SettingsButton(title, std::move(busyTitle), Kind::destructive, std::move(action), parent) {}

SettingsLink::SettingsLink(const QString& title, const QUrl& url, QWidget* parent)
    : BillingWebLink(title, url, parent) {
    setObjectName(QStringLiteral("settingsLink"));
}

}  // namespace varnu
