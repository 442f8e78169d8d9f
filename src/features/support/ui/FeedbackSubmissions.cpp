#include "features/support/ui/FeedbackSubmissions.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "design/BillingFormat.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingChip.h"
#include "design/ui/BillingDot.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/BillingLoadFailure.h"
#include "design/ui/BillingProse.h"
#include "design/ui/BillingSection.h"
#include "design/ui/BillingWorking.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/support/FeedbackModel.h"
#include "features/support/FeedbackTexts.h"
#include "features/support/ui/SupportColumn.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {
constexpr int kRowSpacing = 8;
constexpr int kDotTop = 6;
constexpr int kColumnSpacing = 4;
constexpr int kLineSpacing = 8;
constexpr int kRuleGap = 8;
constexpr int kTrailingSpacing = 12;
constexpr qreal kSubjectPoints = 13;
constexpr qreal kFactPoints = 11;

QCoro::Task<> relist(QPointer<FeedbackModel> model) {
    if (!model)
        co_return;
    QCoro::Task<> load = model->loadMine(true);
    co_await std::move(load);
}

class StateDot : public BillingDot {
public:
    StateDot(Role role, QWidget* parent) : BillingDot(currentPalette().color(role), parent) {
        followTheme(this, [this, role] { setColor(currentPalette().color(role)); });
    }
};
}  // namespace

FeedbackRow::FeedbackRow(const FeedbackItem& item, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("feedbackRow"));
    const FeedbackStatusKind status(item.status);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kRowSpacing);
    auto* dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, kDotTop, 0, 0);
    auto* dot = new StateDot(FeedbackTexts::dotRole(status), this);
    dot->setFixedSize(dot->sizeHint());
    dotColumn->addWidget(dot);
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);

    auto* column = new QVBoxLayout;
    column->setSpacing(kColumnSpacing);
    auto* headline = new QHBoxLayout;
    headline->setSpacing(kLineSpacing);
    auto* subject = new ThemedLabel(
        item.subject, VarnuFont::font(VarnuFont::Face::Regular, kSubjectPoints), Role::Text, this);
    subject->setObjectName(QStringLiteral("feedbackSubject"));
    subject->setWordWrap(true);
    headline->addWidget(subject, 1, Qt::AlignTop);
    auto* chip = new BillingChip(FeedbackTexts::kindLabel(item.kind), this);
    chip->setObjectName(QStringLiteral("feedbackKind"));
    headline->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(headline);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(kLineSpacing);
    auto fact = [this, facts](const QString& text, Role role, const char* name) {
        auto* label = new ThemedLabel(text, VarnuFont::monospace(kFactPoints), role, this);
        label->setObjectName(QString::fromLatin1(name));
        facts->addWidget(label);
    };
    fact(status.label(), Role::TextDim, "feedbackStatus");
    if (auto mark = FeedbackTexts::priorityMark(item.priority))
        fact(*mark, Role::TextDim, "feedbackPriority");
    if (auto mark = FeedbackTexts::categoryMark(item.category))
        fact(*mark, Role::TextDim, "feedbackCategory");
    if (auto mark = FeedbackTexts::createdMark(item.createdAt))
        fact(*mark, Role::TextFaint, "feedbackCreated");
    facts->addStretch(1);
    column->addLayout(facts);
    if (auto update = FeedbackTexts::updateLine(item)) {
        auto* line = new ThemedLabel(
            *update, VarnuFont::font(VarnuFont::Face::Regular, kFactPoints), Role::TextFaint, this);
        line->setObjectName(QStringLiteral("feedbackUpdated"));
        column->addWidget(line);
    }
    row->addLayout(column, 1);
}

FeedbackSubmissions::FeedbackSubmissions(FeedbackModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("feedbackSubmissions"));
    auto* trailing = new QWidget;
    auto* controls = new QHBoxLayout(trailing);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(kTrailingSpacing);
    m_freshness = new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, kFactPoints),
                                  Role::TextFaint);
    m_freshness->setObjectName(QStringLiteral("feedbackFreshness"));
    controls->addWidget(m_freshness);
    m_refresh = new BillingButton(QStringLiteral("Refresh"), BillingButton::Kind::link);
    m_refresh->setObjectName(QStringLiteral("feedbackRefresh"));
    m_refresh->setBusyTitle(QStringLiteral("Refreshing…"));
    QPointer<FeedbackModel> weak(&model);
    connect(m_refresh, &QAbstractButton::clicked, this,
            [weak] { detach(relist(weak), "feedback refresh"); });
    controls->addWidget(m_refresh);
    m_body = new SupportColumn(0, [this](SupportColumn& body) { fill(body); });
    m_body->setObjectName(QStringLiteral("feedbackList"));
    auto* section =
        new BillingSection(QStringLiteral("Your submissions"), std::nullopt, m_body, trailing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section);
    refresh();
    connect(&model, &FeedbackModel::changed, this, &FeedbackSubmissions::refresh);
}

void FeedbackSubmissions::refresh() {
    // Freshness is worked out each time the list is drawn.
    const auto ago = BillingFormat::ago(m_model.loadedAt(), m_model.now());
    m_freshness->setText(ago ? QStringLiteral("as of ") + *ago : QString());
    m_freshness->setVisible(ago.has_value());
    m_refresh->setBusy(m_model.mine().isLoading());
    m_body->rebuildLater();
}

void FeedbackSubmissions::fill(SupportColumn& body) {
    const auto& mine = m_model.mine();
    QPointer<FeedbackModel> weak(&m_model);
    if (mine.isFailed())
        body.add(new BillingLoadFailure(mine.failure(),
                                        [weak] { detach(relist(weak), "feedback retry"); }));
    if (mine.isLoading())
        body.add(new BillingWorking(QStringLiteral("Loading your submissions…")));
    if (const auto* items = mine.value()) {
        bool first = true;
        for (const FeedbackItem& item : *items) {
            if (!first) {
                body.addSpacing(kRuleGap);
                body.add(new BillingHairline);
                body.addSpacing(kRuleGap);
            }
            first = false;
            body.add(new FeedbackRow(item));
        }
        if (items->empty()) {
            auto* empty = new QWidget;
            empty->setObjectName(QStringLiteral("feedbackEmpty"));
            auto* lines = new QVBoxLayout(empty);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(kColumnSpacing);
            lines->addWidget(new ThemedLabel(
                QStringLiteral("Nothing sent yet"),
                VarnuFont::font(VarnuFont::Face::Regular, kSubjectPoints), Role::Text));
            lines->addWidget(new BillingAside(
                QStringLiteral("Anything you send from here — or from the web app — shows up in "
                               "this list with its current state.")));
            body.add(empty);
        }
    }
}

}  // namespace varnu
