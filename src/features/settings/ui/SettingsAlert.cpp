/*
 * Puts a question with a Cancel and an action button over a widget and reports the choice through
 * callbacks. Both buttons, Escape on the card and the host's own callback lead to one answer
 * function, which takes the sheet down and then runs the matching callback. The card only reports
 * yes or no; closing is left to that function.
 */
#include "features/settings/ui/SettingsAlert.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SheetHost.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kWidth = 440;
constexpr int kInset = 24;
constexpr int kBelowTitle = 12;
constexpr int kAboveButtons = 24;
constexpr int kBetweenButtons = 8;
constexpr qreal kTitleSize = 17;
constexpr qreal kMessageSize = 13;

// Sizes itself once, in the constructor, from the texts it is given. Its width is fixed, so longer
// texts make it taller.
class AlertCard final : public QWidget {
public:
    AlertCard(const QString& title, const QString& message, const QString& actionTitle,
              std::function<void(bool)> answer)
        : m_answer(std::move(answer)) {
        setObjectName(QStringLiteral("settingsAlert"));
        setAccessibleName(title);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(kInset, kInset, kInset, kInset);
        column->setSpacing(0);
        column->addWidget(
            label(title, VarnuFont::Face::SemiBold, kTitleSize, Role::Text, "settingsAlertTitle"));
        column->addSpacing(kBelowTitle);
        column->addWidget(label(message, VarnuFont::Face::Regular, kMessageSize, Role::TextMid,
                                "settingsAlertMessage"));
        column->addSpacing(kAboveButtons);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(kBetweenButtons);
        buttons->addStretch(1);
        auto* cancel =
            new SheetButton(QStringLiteral("Cancel"), SheetButton::Kind::secondary, this);
        cancel->setObjectName(QStringLiteral("settingsAlertCancel"));
        // Hands over false, the same answer as Escape. The card does not hide itself here.
        connect(cancel, &QAbstractButton::clicked, this, [this] { m_answer(false); });
        buttons->addWidget(cancel);
        auto* action = new SheetButton(actionTitle, SheetButton::Kind::destructive, this);
        action->setObjectName(QStringLiteral("settingsAlertAction"));
        connect(action, &QAbstractButton::clicked, this, [this] { m_answer(true); });
        buttons->addWidget(action);
        column->addLayout(buttons);
        setFixedWidth(kWidth);
        // Must come after the column is filled, because the height is computed from its contents.
        // With a width of 440 and insets of 24 on both sides, the texts wrap at 440 - 48 = 392.
        setFixedHeight(column->heightForWidth(kWidth));
    }

protected:
    // Escape is accepted so that it goes no further up the parent chain. Other keys get the
    // default handling.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            m_answer(false);
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // Makes a wrapping label. The height-for-width policy lets the column count the wrapped lines
    // when the constructor asks for its height; without it, long messages could be cut off.
    ThemedLabel* label(const QString& text, VarnuFont::Face face, qreal size, Role role,
                       const char* name) {
        auto* l = new ThemedLabel(text, VarnuFont::font(face, size), role, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        l->setSizePolicy(policy);
        return l;
    }

    std::function<void(bool)> m_answer;
};
}  // namespace

namespace SettingsAlert {

// Returns a guarded pointer, which turns null once the host is deleted, so a caller can keep it
// and test it later.
QPointer<SheetHost> show(QWidget* over, const QString& title, const QString& message,
                         const QString& actionTitle, std::function<void()> onAction,
                         std::function<void()> onCancel) {
    // The answer needs the host, the host needs the card, and the card needs the answer. A shared
    // cell breaks the circle: each copy of the answer holds the same cell, and it is filled once
    // the host exists.
    auto host = std::make_shared<QPointer<SheetHost>>();
    auto answer = [host, onAction = std::move(onAction), onCancel](bool yes) {
        // Down first: the answer may rebuild what the alert sits over.
        SheetHost::takeDown(*host);
        // Either callback may be empty. With no onCancel, as in the security tab's question,
        // cancelling only takes the alert down.
        if (yes && onAction)
            onAction();
        else if (!yes && onCancel)
            onCancel();
    };
    auto* card = new AlertCard(title, message, actionTitle, answer);
    *host = new SheetHost(over, card, [answer] { answer(false); });
    return *host;
}

}  // namespace SettingsAlert

}  // namespace varnu
