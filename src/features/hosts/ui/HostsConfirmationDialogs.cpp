#include "features/hosts/ui/HostsConfirmationDialogs.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <functional>

#include "design/VarnuFont.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SheetHost.h"
#include "design/ui/ThemedLabel.h"
#include "features/hosts/HostsModel.h"

namespace varnu {

namespace {

constexpr int kWidth = 440;
constexpr int kInset = 24;
constexpr int kBelowTitle = 12;
constexpr int kAboveButtons = 24;
constexpr int kBetweenButtons = 8;
constexpr qreal kTitleSize = 17;
constexpr qreal kMessageSize = 13;

// The card: the question, what it means, Cancel and the action's button.
class ConfirmationCard final : public QWidget {
public:
    ConfirmationCard(const HostsConfirmation& question, std::function<void(bool)> answer)
        : m_answer(std::move(answer)) {
        setObjectName(QStringLiteral("hostsConfirmation"));
        setAccessibleName(question.title);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(kInset, kInset, kInset, kInset);
        column->setSpacing(0);
        column->addWidget(label(question.title, VarnuFont::Face::SemiBold, kTitleSize, Role::Text,
                                "hostsConfirmationTitle"));
        column->addSpacing(kBelowTitle);
        column->addWidget(label(question.message, VarnuFont::Face::Regular, kMessageSize,
                                Role::TextMid, "hostsConfirmationMessage"));
        column->addSpacing(kAboveButtons);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(kBetweenButtons);
        buttons->addStretch(1);
        auto* cancel =
            new SheetButton(QStringLiteral("Cancel"), SheetButton::Kind::secondary, this);
        cancel->setObjectName(QStringLiteral("hostsConfirmationCancel"));
        connect(cancel, &QAbstractButton::clicked, this, [this] { m_answer(false); });
        buttons->addWidget(cancel);
        auto* action = new SheetButton(question.confirmTitle, SheetButton::Kind::primary, this);
        action->setObjectName(QStringLiteral("hostsConfirmationAction"));
        connect(action, &QAbstractButton::clicked, this, [this] { m_answer(true); });
        buttons->addWidget(action);
        column->addLayout(buttons);
        setFixedWidth(kWidth);
        setFixedHeight(column->heightForWidth(kWidth));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            m_answer(false);
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    ThemedLabel* label(const QString& text, VarnuFont::Face face, qreal size, Role role,
                       const char* name) {
        auto* l = new ThemedLabel(text, VarnuFont::font(face, size), role, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);  // host and person names come from outside
        l->setWordWrap(true);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        l->setSizePolicy(policy);
        return l;
    }

    std::function<void(bool)> m_answer;
};

}  // namespace

HostsConfirmationDialogs::HostsConfirmationDialogs(HostsModel& store, QWidget* window,
                                                   QObject* parent)
    : QObject(parent), m_store(&store), m_window(window) {
    setObjectName(QStringLiteral("hostsConfirmationDialogs"));
    connect(&store, &HostsModel::confirmationChanged, this, &HostsConfirmationDialogs::sync);
    sync();
}

HostsConfirmationDialogs::~HostsConfirmationDialogs() {
    delete m_host.data();
}

void HostsConfirmationDialogs::sync() {
    const std::optional<HostsConfirmation> pending =
        m_store ? m_store->confirmation() : std::nullopt;
    if (m_sheet && pending && pending->id == m_shown)
        return;
    takeDown();
    if (!pending || !m_window)
        return;
    QPointer<HostsModel> store = m_store;
    const QUuid id = pending->id;
    auto answer = [store, id](bool yes) {
        if (store)
            store->answerConfirmation(id, yes);
    };
    m_shown = id;
    m_sheet = new ConfirmationCard(*pending, answer);
    m_host = new SheetHost(m_window, m_sheet, [answer] { answer(false); });
}

void HostsConfirmationDialogs::takeDown() {
    m_sheet = nullptr;
    SheetHost::takeDown(m_host);
}

}  // namespace varnu
