/*
 * Builds the feedback page: a form for a request or ticket with the earlier submissions below it,
 * or a placeholder while there is no session. build() creates the widgets once, and refresh()
 * alone brings them in line with the model and the view's own choices; typing, clicks and the
 * model's changed signal all lead there. send() copies the form into a detached coroutine that may
 * outlast the page, so the callbacks reaching back use guarded pointers. The form is emptied after
 * an accepted submission and keeps its text after a refused one.
 */
#include "features/support/ui/FeedbackView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingField.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/BillingNeedsSession.h"
#include "design/ui/BillingPane.h"
#include "design/ui/BillingRule.h"
#include "design/ui/BillingSection.h"
#include "design/ui/BillingSegments.h"
#include "design/ui/BillingTextArea.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/support/FeedbackModel.h"
#include "features/support/FeedbackTexts.h"
#include "features/support/ui/FeedbackSubmissions.h"
#include "features/support/ui/SupportColumn.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {
constexpr qreal kMaxWidth = 720;
constexpr int kBoxSize = 14;
constexpr int kBoxTop = 1;
constexpr qreal kBoxRadius = 3;
constexpr int kAreaMaxWidth = 260;
constexpr qreal kDescriptionHeight = 150;

// The checkbox that attaches the workspace: a drawn box and a sentence; the whole row clicks.
class ContextToggle : public QAbstractButton {
public:
    // The sentence is both the button's text and its accessible name. As the class draws itself,
    // the text is wrapped and painted in paintEvent() and measured in heightForWidth().
    ContextToggle(const QString& sentence, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("feedbackContextToggle"));
        setCheckable(true);
        setText(sentence);
        setAccessibleName(sentence);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        followTheme(this);
    }
    // Makes layouts ask heightForWidth(), so the row grows when the sentence wraps in a narrow
    // window.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QFontMetrics fm(font());
        // The 10000 is just a height the text will not reach; the width is what makes it wrap. At
        // least 1 pixel is used for the text even when the row is narrower than the box and its
        // gap.
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width - textLeft()), 10000),
                                        Qt::TextWordWrap, text());
        // One line of small text may be lower than the box, so the row is at least 14 + 1 = 15
        // pixels high and the box is not cut off.
        return std::max(kBoxSize + kBoxTop, r.height());
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel outline on whole pixels: the rectangle runs from
        // 0.5 to 13.5 across and 1.5 to 14.5 down, so its stroke covers 0 to 14 and 1 to 15.
        const QRectF box(0.5, kBoxTop + 0.5, kBoxSize - 1, kBoxSize - 1);
        p.setPen(QPen(isChecked() ? pal.text : pal.border, 1));
        p.setBrush(isChecked() ? pal.text : pal.bgQuiet);
        p.drawRoundedRect(box, kBoxRadius, kBoxRadius);
        if (isChecked()) {
            QPen tick(pal.bgSoft, 1.6);
            tick.setCapStyle(Qt::RoundCap);
            tick.setJoinStyle(Qt::RoundJoin);
            p.setPen(tick);
            p.setBrush(Qt::NoBrush);
            QPainterPath path;
            // The tick is placed relative to the box: with the present sizes it goes from (4, 8)
            // down to (6.5, 11) and up to (10.5, 5).
            path.moveTo(box.left() + 3.5, box.center().y());
            path.lineTo(box.left() + 6, box.bottom() - 3.5);
            path.lineTo(box.right() - 3, box.top() + 3.5);
            p.drawPath(path);
        }
        p.setPen(pal.textMid);
        p.setFont(font());
        // Uses the same font, text width and word wrap as heightForWidth(); if they differed, the
        // last line could be cut off.
        p.drawText(QRect(textLeft(), 0, width() - textLeft(), height()),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    }

private:
    static int textLeft() { return kBoxSize + Spacing::m; }
};

// The preview of what a submission carries: one "key = value" line each, selectable.
class MetadataBox : public QLabel {
public:
    explicit MetadataBox(QWidget* parent) : QLabel(parent) {
        setObjectName(QStringLiteral("feedbackMetadata"));
        // Plain text, so a value that contains markup is shown literally and not interpreted.
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFont(VarnuFont::monospace(TypeScale::caption));
        setContentsMargins(Spacing::m, Spacing::m, Spacing::m, Spacing::m);
        setWordWrap(true);
        // Run once for the first colours and again at each theme change.
        recolour();
        followTheme(this, [this] { recolour(); });
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        {
            // The inner block ends this painter before QLabel opens its own, as a widget can have
            // one active painter at a time. The background has to be drawn first to lie under the
            // text.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(currentPalette().bgQuiet);
            p.drawRoundedRect(rect(), Radius::control, Radius::control);
        }
        QLabel::paintEvent(e);
    }

private:
    void recolour() {
        // QLabel takes its text and selection colours from its QPalette, so the theme's colours
        // have to be copied there; a repaint alone would keep the old ones.
        QPalette qp = palette();
        qp.setColor(QPalette::WindowText, currentPalette().textDim);
        qp.setColor(QPalette::Highlight, currentPalette().selection);
        qp.setColor(QPalette::HighlightedText, currentPalette().text);
        setPalette(qp);
    }
};

// Everything is passed by value because the coroutine can still be running after the page and its
// fields are gone.
QCoro::Task<> sendFrom(QPointer<FeedbackModel> model, FeedbackKind kind, QString subject,
                       QString details, QString category, std::optional<FeedbackPriority> priority,
                       std::optional<FeedbackContext> context, std::function<void()> onAccepted) {
    if (!model)
        co_return;
    QCoro::Task<bool> submit =
        model->submit(kind, subject, details, category, priority, std::move(context));
    // The callback runs only when submit() answers true. On false, or when an exception leaves the
    // coroutine, it is skipped and the form keeps what was typed.
    if (co_await std::move(submit))
        onAccepted();
}
}  // namespace

FeedbackView::FeedbackView(FeedbackModel& model, std::optional<FeedbackContext> context, bool adopt,
                           QWidget* parent)
    : QWidget(parent), m_model(model), m_context(std::move(context)), m_owns(adopt) {
    setObjectName(QStringLiteral("feedbackPage"));
    // The widgets must exist before the signal is connected and refresh() runs, since refresh()
    // uses nearly all of them without a null check.
    build();
    connect(&model, &FeedbackModel::changed, this, &FeedbackView::refresh);
    refresh();
    detach(model.loadMine(false), "feedback listing");
}

FeedbackView::~FeedbackView() {
    // Without adoption the model belongs to someone else and is left alone. Deferred deletion also
    // matters for the child widgets: they refer to the model and are destroyed after this body, in
    // the QWidget base.
    if (m_owns) {
        // A submission on its way keeps its model until it ends (the model checks itself).
        m_model.deleteLater();
    }
}

void FeedbackView::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* pane = new BillingPane(kMaxWidth, this);
    outer->addWidget(pane);
    QPointer<FeedbackModel> weak(&m_model);
    // Adds nothing when there is a session or no model. The inner handler checks the pointer
    // again, because the click comes long after the placeholder was made.
    m_gate = new SupportColumn(0, [weak](SupportColumn& gate) {
        if (!weak || weak->hasSession())
            return;
        gate.add(new BillingNeedsSession(weak->appIsLaunching(), [weak] {
            if (weak)
                detach(weak->reloadIdentity(), "feedback identity");
        }));
    });
    pane->addWidget(m_gate);

    m_page = new QWidget;
    auto* page = BareBox::columnOf(m_page, Spacing::page);
    auto* composer = new QWidget;
    composer->setObjectName(QStringLiteral("feedbackComposer"));
    auto* column = BareBox::columnOf(composer, Spacing::xl);

    m_kindChoice =
        new BillingSegments({{int(FeedbackKind::featureRequest), QStringLiteral("Feature request")},
                             {int(FeedbackKind::supportTicket), QStringLiteral("Support ticket")}},
                            int(m_kind));
    m_kindChoice->setObjectName(QStringLiteral("feedbackKindChoice"));
    connect(m_kindChoice, &BillingSegments::selected, this,
            [this](const QVariant& v) { chooseKind(FeedbackKind(v.toInt())); });
    column->addWidget(m_kindChoice, 0, Qt::AlignLeft);

    // Without a context there is nothing to attach, so there is no toggle, and contextToSend()
    // yields none whatever m_includeContext holds.
    if (m_context) {
        auto* toggle = new ContextToggle(FeedbackTexts::contextSentence(m_context), composer);
        // Set before the signal is connected: a toggle at this point would otherwise call
        // refresh() while most of the widgets are still missing.
        toggle->setChecked(m_includeContext);
        connect(toggle, &QAbstractButton::toggled, this, [this](bool on) {
            m_includeContext = on;
            refresh();
        });
        m_contextToggle = toggle;
        column->addWidget(toggle);
    }

    m_subject = new BillingField(QStringLiteral("Subject"), QString(), FeedbackModel::kSubjectLimit,
                                 std::nullopt);
    m_subject->setObjectName(QStringLiteral("feedbackSubjectField"));
    m_subject->lineEdit()->setObjectName(QStringLiteral("feedbackSubjectEdit"));
    // Each edit runs refresh(), so the send button follows the validity of the text as it is
    // typed.
    connect(m_subject, &BillingField::textChanged, this, &FeedbackView::refresh);
    column->addWidget(m_subject);

    m_details = new BillingTextArea(QStringLiteral("Description"), QString(),
                                    FeedbackModel::kBodyLimit, kDescriptionHeight);
    m_details->setObjectName(QStringLiteral("feedbackDetailsField"));
    m_details->editor()->setObjectName(QStringLiteral("feedbackDetailsEdit"));
    connect(m_details, &BillingTextArea::textChanged, this, &FeedbackView::refresh);
    column->addWidget(m_details);

    auto* areaRow = new QHBoxLayout;
    areaRow->setSpacing(Spacing::xl);
    // Optional throughout: it has no length limit here, canSubmit() does not look at it, and its
    // edits trigger no refresh.
    m_area = new BillingField(QStringLiteral("Area"), QStringLiteral("terminal, agent, keyboard…"),
                              std::nullopt, QStringLiteral("Optional. It only helps route this."));
    m_area->setObjectName(QStringLiteral("feedbackAreaField"));
    m_area->setMaximumWidth(kAreaMaxWidth);
    areaRow->addWidget(m_area, 1, Qt::AlignTop);
    // The label and the choice share one widget, so refresh() can hide them together for a feature
    // request.
    m_priorityColumn = new QWidget;
    auto* priority = BareBox::columnOf(m_priorityColumn, Spacing::s);
    priority->addWidget(new ThemedLabel(QStringLiteral("Priority"),
                                        VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                                        Role::TextMid));
    m_priorityChoice =
        new BillingSegments({{int(FeedbackPriority::low), QStringLiteral("Low")},
                             {int(FeedbackPriority::normal), QStringLiteral("Normal")},
                             {int(FeedbackPriority::high), QStringLiteral("High")}},
                            int(m_priority));
    m_priorityChoice->setObjectName(QStringLiteral("feedbackPriorityChoice"));
    connect(m_priorityChoice, &BillingSegments::selected, this, [this](const QVariant& v) {
        m_priority = FeedbackPriority(v.toInt());
        refresh();
    });
    priority->addWidget(m_priorityChoice);
    areaRow->addWidget(m_priorityColumn, 0, Qt::AlignTop);
    areaRow->addStretch(1);
    column->addLayout(areaRow);

    auto* metadata = new QVBoxLayout;
    metadata->setSpacing(Spacing::xs);
    // Created without a title; refresh() gives it "See" or "Hide" wording to match m_showMetadata,
    // and does the same kind of thing for the send button.
    m_metadataLink = new BillingButton(QString(), BillingButton::Kind::link);
    m_metadataLink->setObjectName(QStringLiteral("feedbackMetadataLink"));
    connect(m_metadataLink, &QAbstractButton::clicked, this, [this] {
        m_showMetadata = !m_showMetadata;
        refresh();
    });
    metadata->addWidget(m_metadataLink, 0, Qt::AlignLeft);
    m_metadataBox = new MetadataBox(composer);
    metadata->addWidget(m_metadataBox);
    column->addLayout(metadata);

    // Runs at each rebuild and reads the model afresh. Notice and receipt are independent, so
    // either, both or neither can appear.
    m_outcome = new SupportColumn(Spacing::m, [this](SupportColumn& outcome) {
        if (const auto& notice = m_model.notice())
            outcome.add(new BillingRule(notice->text, notice->tone, notice->detail));
        if (const auto& receipt = m_model.receipt()) {
            auto* rule = new BillingRule(FeedbackTexts::receiptCopy(*receipt), Tone::done,
                                         QStringLiteral("reference ") + receipt->id);
            rule->setObjectName(QStringLiteral("feedbackReceipt"));
            outcome.add(rule);
        }
    });
    m_outcome->setObjectName(QStringLiteral("feedbackOutcome"));
    column->addWidget(m_outcome);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::l);
    m_send = new BillingButton(QString(), BillingButton::Kind::ink);
    m_send->setObjectName(QStringLiteral("feedbackSend"));
    m_send->setBusyTitle(QStringLiteral("Sending…"));
    connect(m_send, &QAbstractButton::clicked, this, &FeedbackView::send);
    buttons->addWidget(m_send);
    m_clear = new BillingButton(QStringLiteral("Clear"), BillingButton::Kind::quiet);
    m_clear->setObjectName(QStringLiteral("feedbackClear"));
    // Empties the three text fields but leaves the kind, the priority and the context choice as
    // they are, unlike clearAfterSend(), which also resets the priority.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_subject->setText(QString());
        m_details->setText(QString());
        m_area->setText(QString());
        refresh();
    });
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Left empty and filled by refresh(), since the text depends on the kind and on the signed-in
    // user's email.
    m_note = new ThemedLabel(
        QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote), Role::TextMid);
    m_note->setWordWrap(true);
    m_note->setObjectName(QStringLiteral("feedbackNote"));
    // The section's note is fixed at construction: the kind's note is kept in a label of its
    // own right under the title instead, so it can follow the kind.
    auto* content = new QWidget;
    auto* contentColumn = BareBox::columnOf(content, Spacing::l);
    contentColumn->addWidget(m_note);
    contentColumn->addWidget(composer);
    page->addWidget(new BillingSection(QStringLiteral("Tell us something"), std::nullopt, content));
    page->addWidget(new BillingHairline);
    page->addWidget(new FeedbackSubmissions(m_model));
    pane->addWidget(m_page);
}

std::optional<FeedbackContext> FeedbackView::contextToSend() const {
    // Used for both the preview and the submission, so what the user can look up is the same
    // context that is sent.
    return m_includeContext ? m_context : std::nullopt;
}

bool FeedbackView::canSubmit() const {
    if (m_model.submitting())
        return false;
    // validate() returns a value when something is wrong, so the negation means the input is
    // acceptable. Trimming first makes a subject of spaces count as empty.
    return !FeedbackModel::validate(m_subject->text().trimmed(), m_details->text().trimmed());
}

// Typed text and the chosen priority survive a change of kind; only the wording around them
// changes.
void FeedbackView::chooseKind(FeedbackKind kind) {
    m_kind = kind;
    refresh();
}

// Sets every dependent property from the current state instead of tracking what changed, so it can
// be called at any time and repeatedly. A new control that depends on the state should be updated
// here.
void FeedbackView::refresh() {
    const bool session = m_model.hasSession();
    m_page->setVisible(session);
    // The placeholder's place takes no room (nor the column's spacing) with a session.
    m_gate->setVisible(!session);
    m_gate->rebuildLater();
    const bool busy = m_model.submitting();
    // The "me" answer can be null; the note is then asked for without an email.
    const MeResponse* me = m_model.me();
    m_note->setText(
        FeedbackTexts::kindNote(m_kind, me ? std::optional(me->user.email) : std::nullopt));
    m_kindChoice->setSelection(int(m_kind));
    m_kindChoice->setSegmentsEnabled(!busy);
    m_subject->setPlaceholder(FeedbackTexts::subjectPlaceholder(m_kind));
    m_details->setPlaceholder(FeedbackTexts::bodyPlaceholder(m_kind));
    // The priority applies to support tickets alone. It is hidden for feature requests, and send()
    // leaves it out for them as well.
    m_priorityColumn->setVisible(m_kind == FeedbackKind::supportTicket);
    m_priorityChoice->setSelection(int(m_priority));
    m_priorityChoice->setSegmentsEnabled(!busy);
    m_metadataLink->setTitle(m_showMetadata ? QStringLiteral("Hide what gets attached")
                                            : QStringLiteral("See what gets attached"));
    m_metadataBox->setVisible(m_showMetadata);
    // The lines are worked out only while the box is open; opening it calls refresh(), so it does
    // not show an old context.
    if (m_showMetadata)
        m_metadataBox->setText(FeedbackTexts::metadataLines(m_model.metadata(contextToSend()))
                                   .join(QLatin1Char('\n')));
    m_send->setTitle(FeedbackTexts::sendTitle(m_kind));
    m_send->setBusy(busy);
    // Allowed is kept apart from busy: the button is refused for invalid text as well as during a
    // submission.
    m_send->setAllowed(canSubmit());
    // Tests the untrimmed text, so a field holding just spaces can still be cleared. Text in the
    // area field alone does not bring the button up.
    m_clear->setVisible(!m_subject->text().isEmpty() || !m_details->text().isEmpty());
    m_clear->setAllowed(!busy);
    m_outcome->rebuildLater();
}

void FeedbackView::send() {
    // Checked again at the moment of sending, so that a second click or a late change of state
    // cannot start another submission while one is running.
    if (!canSubmit())
        return;
    QPointer<FeedbackView> self(this);
    detach(
        sendFrom(&m_model, m_kind, m_subject->text(), m_details->text(), m_area->text(),
                 m_kind == FeedbackKind::supportTicket ? std::optional(m_priority) : std::nullopt,
                 contextToSend(),
                 [self] {
                     // The page may be closed before the answer comes; the submission then
                     // finishes without touching it.
                     if (self)
                         self->clearAfterSend();
                 }),
        "feedback send");
}

// Runs after an accepted submission. The context choice is kept as well, and the model's receipt
// is not touched, so the confirmation can stay on view above the emptied form.
void FeedbackView::clearAfterSend() {
    // What was typed while the submission was on its way goes too; the kind stays.
    m_subject->setText(QString());
    m_details->setText(QString());
    m_area->setText(QString());
    m_priority = FeedbackPriority::normal;
    // Needed even though the text fields announce their own changes: the priority choice is
    // brought back to Normal on screen only here.
    refresh();
}

}  // namespace varnu
