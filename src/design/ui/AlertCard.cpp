/*
 * Builds a question card and routes each way of closing it to one yes-or-no answer. show() wraps
 * the caller's answer in a reply that first takes the sheet down, gives that reply to the card,
 * then puts the card on a new SheetHost. The buttons, Escape and the host's own callback all end
 * in the reply. A card constructed directly has no such wrapper, so its answer must not be empty:
 * calling an empty std::function throws.
 */
#include "design/ui/AlertCard.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <memory>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/SheetHost.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kAlertCardWidth = 440;

ThemedLabel* alertLabel(QWidget* card, const QString& text, VarnuFont::Face face, qreal size,
                        Role role, const QString& name) {
    auto* l = new ThemedLabel(text, VarnuFont::font(face, size), role, card);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);  // names in a question come from outside
    l->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Lets the layout ask how tall the wrapped text is at a given width, which the card's fixed
    // height depends on.
    policy.setHeightForWidth(true);
    l->setSizePolicy(policy);
    return l;
}
}  // namespace

AlertCard::AlertCard(const Question& question, const QString& name,
                     std::function<void(bool)> answer, QWidget* parent)
    : QWidget(parent), m_answer(std::move(answer)) {
    setObjectName(name);
    setAccessibleName(question.title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::section, Spacing::section, Spacing::section,
                               Spacing::section);
    column->setSpacing(0);
    column->addWidget(alertLabel(this, question.title, VarnuFont::Face::SemiBold, TypeScale::title,
                                 Role::Text, name + QStringLiteral("Title")));
    column->addSpacing(Spacing::l);
    column->addWidget(alertLabel(this, question.message, VarnuFont::Face::Regular, TypeScale::body,
                                 Role::TextMid, name + QStringLiteral("Message")));
    column->addSpacing(Spacing::section);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::m);
    buttons->addStretch(1);
    auto* cancel = new SheetButton(QStringLiteral("Cancel"), SheetButton::Kind::secondary, this);
    cancel->setObjectName(name + QStringLiteral("Cancel"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_answer(false); });
    buttons->addWidget(cancel);
    auto* action = new SheetButton(question.actionTitle, question.actionKind, this);
    action->setObjectName(name + QStringLiteral("Action"));
    connect(action, &QAbstractButton::clicked, this, [this] { m_answer(true); });
    buttons->addWidget(action);
    column->addLayout(buttons);
    setFixedWidth(kAlertCardWidth);
    // Must come after every row is added, since the height is worked out from them. It is set once
    // and does not follow later text changes.
    setFixedHeight(column->heightForWidth(kAlertCardWidth));
}

void AlertCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Accepting keeps Escape from travelling on to parent widgets. No member is touched after
        // the answer, which may take down the sheet holding this card.
        event->accept();
        m_answer(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

QPointer<SheetHost> AlertCard::show(QWidget* over, const Question& question, const QString& name,
                                    std::function<void(bool)> answer) {
    // The card needs the reply before the host exists, so the reply captures a shared slot that is
    // filled in afterwards. The QPointer inside turns null if the host is deleted.
    auto host = std::make_shared<QPointer<SheetHost>>();
    auto reply = [host, answer = std::move(answer)](bool yes) {
        SheetHost::takeDown(*host);
        if (answer)
            answer(yes);
    };
    auto* card = new AlertCard(question, name, reply);
    *host = new SheetHost(over, card, [reply] { reply(false); });
    return *host;
}

}  // namespace varnu
