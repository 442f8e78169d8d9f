/*
 * Lays out the sheet for granting one person sight of a conversation, and runs the grant from it.
 * Typing, picking a scope, submitting and a grant's answer all lead to refresh(), which derives
 * the radio marks, the failure line and the Share button from m_scope, m_failure, m_busy and the
 * typed text. submit() hands copies of the input to a coroutine that awaits the model, and the
 * answer comes back through a callback that runs only if the dialog still exists. A grant that was
 * made ends in m_dismiss; a failure ends in a line above the buttons.
 */
#include "features/sharing/ui/TranscriptShareDialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsRule.h"
#include "features/sharing/SharePresentation.h"
#include "features/sharing/TranscriptSharesModel.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {

constexpr int kLineGap = 1;
constexpr int kScopePadY = 3;
constexpr int kWarningBar = 2;

// One choice of how far back: the radio mark, the title and its explanation; the whole row
// is the button.
class ScopeRow final : public QAbstractButton {
public:
    // The visible text sits in child labels, so the row also gives its title and explanation as
    // accessible name and description; a screen reader then meets one button that says both.
    ScopeRow(TranscriptShareScope scope, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("scope_") + transcriptShareScopeRaw(scope));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(SharePresentation::scopeTitle(scope));
        setAccessibleDescription(SharePresentation::scopeExplanation(scope));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, kScopePadY, 0, kScopePadY);
        row->setSpacing(Spacing::m);
        m_radio =
            new SymbolView(QStringLiteral("circle"), TypeScale::footnote, Role::TextFaint, this);
        row->addWidget(m_radio, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(kLineGap);
        auto* title = new ThemedLabel(SharePresentation::scopeTitle(scope),
                                      VarnuFont::regular(TypeScale::body), Role::Text, this);
        auto* note = new ThemedLabel(SharePresentation::scopeExplanation(scope),
                                     VarnuFont::regular(TypeScale::caption), Role::TextDim, this);
        note->setWordWrap(true);
        lines->addWidget(title);
        lines->addWidget(note);
        row->addLayout(lines, 1);
        // The children let mouse events through, so a press on the mark or on either text lands on
        // the row itself.
        for (QWidget* w : {static_cast<QWidget*>(m_radio), static_cast<QWidget*>(title),
                           static_cast<QWidget*>(note)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // A click does not mark its own row: it goes through the dialog's setScope(), and refresh()
    // then calls this on each row, which also turns the former choice back to an empty circle.
    void setChosen(bool chosen) {
        setChecked(chosen);
        m_radio->setName(chosen ? QStringLiteral("largecircle.fill.circle")
                                : QStringLiteral("circle"));
        m_radio->setRole(chosen ? Role::Accent : Role::TextFaint);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // The child widgets draw the content, so only the keyboard focus ring is left to paint. The
    // half-pixel inset centres the one-pixel pen on the edge pixels; without it half the stroke
    // would fall outside the row.
    void paintEvent(QPaintEvent*) override {
        if (hasFocus()) {
            QPainter p(this);
            p.setPen(QPen(currentPalette().accent, 1));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }

private:
    SymbolView* m_radio;
};

// The warning: a bar in the warning colour beside text that wraps.
class Warning final : public QWidget {
public:
    explicit Warning(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("shareWarning"));
        auto* row = new QHBoxLayout(this);
        // The left margin keeps the text clear of the bar, which paintEvent() draws in the first
        // kWarningBar pixels. The top and bottom margins match the bar's own inset, so both span
        // the same height; change them together.
        row->setContentsMargins(kWarningBar + Spacing::m, Spacing::s, 0, Spacing::s);
        auto* text = new ThemedLabel(QString::fromUtf8(SharePresentation::kWarning),
                                     VarnuFont::regular(TypeScale::footnote), Role::Text, this);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(0, Spacing::s, kWarningBar, height() - 2 * Spacing::s),
                                currentPalette().warning);
    }
};

// The strings, scope and callback are taken by value because the coroutine can outlive the call
// that started it. The model is a bare pointer and must live until the grant has answered. The
// dialog may go earlier, since its QPointer then turns null.
QCoro::Task<> runSubmit(QPointer<TranscriptShareDialog> dialog, TranscriptSharesModel* shares,
                        QString workspaceId, QString email, TranscriptShareScope scope,
                        std::function<void(TranscriptSharesModel::GrantAnswer)> done) {
    QCoro::Task<TranscriptSharesModel::GrantAnswer> granting =
        shares->grant(std::move(workspaceId), std::move(email), scope);
    const TranscriptSharesModel::GrantAnswer answer = co_await std::move(granting);
    // The callback uses the dialog without a check of its own, so this test after the await has to
    // stay. If the sheet was closed meanwhile, the answer is dropped here.
    if (dialog)
        done(answer);
}

}  // namespace

TranscriptShareDialog::TranscriptShareDialog(QString workspaceId, QString conversationName,
                                             TranscriptSharesModel& shares,
                                             std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent),
      m_workspaceId(std::move(workspaceId)),
      m_shares(shares),
      m_dismiss(std::move(dismiss)) {
    setObjectName(QStringLiteral("transcriptShareDialog"));
    setFixedWidth(kWidth);
    followTheme(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(Spacing::section, Spacing::section, Spacing::section,
                                 Spacing::section);
    m_column->setSpacing(Spacing::l);

    auto* title = new ThemedLabel(SharePresentation::dialogTitle(conversationName),
                                  VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::title),
                                  Role::Text, this);
    title->setObjectName(QStringLiteral("shareTitle"));
    title->setWordWrap(true);
    // Caps a long conversation name at two lines plus two pixels: with a line spacing of 24 the
    // title gets at most 50 pixels.
    title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 2);
    m_column->addWidget(title);

    auto* address = new QVBoxLayout;
    address->setSpacing(Spacing::xs);
    address->addWidget(new ThemedLabel(QStringLiteral("Their Varnu email"),
                                       VarnuFont::regular(TypeScale::caption), Role::TextFaint,
                                       this));
    m_email = new VarnuField(this);
    m_email->setObjectName(QStringLiteral("shareEmail"));
    m_email->setFieldName(QStringLiteral("Their Varnu email"));
    m_email->setPlaceholder(QString::fromUtf8(SharePresentation::kEmailPlaceholder));
    address->addWidget(m_email);
    m_column->addLayout(address);
    connect(m_email, &VarnuField::textEdited, this, [this] { refresh(); });
    connect(m_email, &VarnuField::submitted, this, &TranscriptShareDialog::submit);

    auto* scopes = new QVBoxLayout;
    scopes->setSpacing(Spacing::xs);
    scopes->addWidget(new ThemedLabel(QStringLiteral("How far back"),
                                      VarnuFont::regular(TypeScale::caption), Role::TextFaint,
                                      this));
    // Rows are appended in the order of kAllTranscriptShareScopes, and refresh() pairs row i with
    // scope i, so both loops must follow the same array.
    for (TranscriptShareScope scope : kAllTranscriptShareScopes) {
        auto* row = new ScopeRow(scope, this);
        connect(row, &QAbstractButton::clicked, this, [this, scope] { setScope(scope); });
        m_scopeRows.append(row);
        scopes->addWidget(row);
    }
    m_column->addLayout(scopes);
    m_column->addWidget(new Warning(this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::m);
    buttons->addStretch(1);
    m_cancel = new HostsButton(QStringLiteral("Cancel"), KitButton::Kind::quiet, this);
    m_cancel->setObjectName(QStringLiteral("shareCancel"));
    m_share = new HostsButton(QStringLiteral("Share"), KitButton::Kind::ink, this);
    m_share->setObjectName(QStringLiteral("shareSubmit"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_share);
    m_column->addLayout(buttons);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    connect(m_share, &QAbstractButton::clicked, this, &TranscriptShareDialog::submit);
    // Sets the first radio mark and the Share button's state. It has to come last, as refresh()
    // uses the rows, the email field, the column and the Share button.
    refresh();
}

// Picking a scope while a grant is under way changes only the sheet; that grant keeps the scope it
// was started with.
void TranscriptShareDialog::setScope(TranscriptShareScope scope) {
    m_scope = scope;
    refresh();
}

// Reached both from the Share button and from the email field's submitted signal, so the button's
// state alone cannot hold back a second grant; m_busy does.
void TranscriptShareDialog::submit() {
    if (m_busy)
        return;
    // The busy flag and the cleared failure are set before the grant starts. An answer that came
    // without suspending would run the callback inside this call, and setting m_busy afterwards
    // would leave the sheet busy for good.
    m_busy = true;
    m_failure.reset();
    refresh();
    QPointer<TranscriptShareDialog> self(this);
    detach(runSubmit(self, &m_shares, m_workspaceId, m_email->text(), m_scope,
                     [self](const TranscriptSharesModel::GrantAnswer& answer) {
                         self->m_busy = false;
                         self->m_failure = answer.failure();
                         self->refresh();
                         // Dismissing comes after everything else because m_dismiss may take the
                         // dialog down; nothing after it reads the dialog.
                         if (!self->m_failure && self->m_dismiss)
                             self->m_dismiss();
                     }),
           "share a conversation");
}

// Can be called at any time after construction and any number of times: it works from the current
// fields and changes only what is shown.
void TranscriptShareDialog::refresh() {
    for (int i = 0; i < m_scopeRows.size(); ++i)
        static_cast<ScopeRow*>(m_scopeRows[i])->setChosen(kAllTranscriptShareScopes[i] == m_scope);
    // The failure line goes when the failure is cleared or its sentence differs, and stays when
    // the text is the same, so typing in the field does not rebuild it. Deleting the widget also
    // takes it out of the column.
    if (m_rule && (!m_failure || m_rule->text() != *m_failure)) {
        delete m_rule;
        m_rule = nullptr;
    }
    if (m_failure && !m_rule) {
        m_rule = new HostsRule(*m_failure, Tone::failed, std::nullopt, {}, this);
        m_rule->setObjectName(QStringLiteral("shareFailure"));
        // The buttons are the column's last item, so count() - 1 puts the line just above them:
        // with title, address, scopes, warning and buttons the count is 5 and the line goes in at
        // index 4.
        m_column->insertWidget(m_column->count() - 1, m_rule);
    }
    // Works on a copy, so the field keeps what was typed. Only spaces and tabs are stripped: a
    // field holding a space, a tab and a space comes out empty and leaves Share disallowed.
    QString typed = m_email->text();
    while (!typed.isEmpty() && (typed.front() == u' ' || typed.front() == u'\t'))
        typed.remove(0, 1);
    while (!typed.isEmpty() && (typed.back() == u' ' || typed.back() == u'\t'))
        typed.chop(1);
    m_share->setBusy(m_busy);
    m_share->setAllowed(!m_busy && !typed.isEmpty());
    // The width is fixed, so this lets the height follow the failure line as it comes and goes.
    adjustSize();
}

// Reads the colour from the palette at each paint and keeps none, so a repaint is enough to show a
// changed theme.
void TranscriptShareDialog::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), currentPalette().bgElev);
}

}  // namespace varnu
