#include "design/ui/AlertCard.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <memory>

#include "design/VarnuFont.h"
#include "design/ui/SheetHost.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kAlertCardWidth = 440;
constexpr int kAlertCardInset = 24;
constexpr int kAlertCardBelowTitle = 12;
constexpr int kAlertCardAboveButtons = 24;
constexpr int kAlertCardBetweenButtons = 8;
constexpr qreal kAlertCardTitlePoints = 17;
constexpr qreal kAlertCardMessagePoints = 13;

ThemedLabel* alertLabel(QWidget* card, const QString& text, VarnuFont::Face face, qreal size,
                        Role role, const QString& name) {
    auto* l = new ThemedLabel(text, VarnuFont::font(face, size), role, card);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);  // names in a question come from outside
    l->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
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
    column->setContentsMargins(kAlertCardInset, kAlertCardInset, kAlertCardInset, kAlertCardInset);
    column->setSpacing(0);
    column->addWidget(alertLabel(this, question.title, VarnuFont::Face::SemiBold,
                                 kAlertCardTitlePoints, Role::Text,
                                 name + QStringLiteral("Title")));
    column->addSpacing(kAlertCardBelowTitle);
    column->addWidget(alertLabel(this, question.message, VarnuFont::Face::Regular,
                                 kAlertCardMessagePoints, Role::TextMid,
                                 name + QStringLiteral("Message")));
    column->addSpacing(kAlertCardAboveButtons);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kAlertCardBetweenButtons);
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
    setFixedHeight(column->heightForWidth(kAlertCardWidth));
}

void AlertCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        m_answer(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

QPointer<SheetHost> AlertCard::show(QWidget* over, const Question& question, const QString& name,
                                    std::function<void(bool)> answer) {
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
