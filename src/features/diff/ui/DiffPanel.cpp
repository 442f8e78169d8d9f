/*
 * Builds the whole panel once in the constructor and afterwards only shows, hides and refills it
 * from a DiffModel. Coming on screen makes a model through m_factory; its changed signal runs
 * refresh(), which reads the model afresh, picks a page of m_stack and updates header and footer.
 * Clicks go the other way: handlers call the model and leave the visible result to refresh().
 * m_model is null until the first show, so code that uses it checks first. The five-second wait
 * runs as a detached coroutine that may outlast the panel, which is why it holds a QPointer and a
 * ticket.
 */
#include "features/diff/ui/DiffPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingSpinner.h"
#include "design/ui/IconButton.h"
#include "design/ui/ScrollPage.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/diff/DiffCalls.h"
#include "features/diff/DiffModel.h"
#include "features/diff/DiffPanelPresentation.h"
#include "features/diff/ui/DiffListView.h"
#include "platform/Clock.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "state/WorkspaceLiveState.h"

namespace varnu {

namespace {

namespace P = DiffPanelPresentation;
using std::chrono_literals::operator""s;

constexpr int kMinWidth = 320;
constexpr int kDiffPanelHeaderHeight = 36;
constexpr int kFooterHeight = 24;
constexpr int kColumnMaxWidth = 380;
// Used twice by RuleBlock, for the painted bar and inside its left margin, so a wider rule pushes
// the content along instead of running under it.
constexpr int kRuleWidth = 2;
constexpr auto kLongWait = 5s;
constexpr int kDiffHeaderButtonSide = 24;
constexpr qreal kDiffHeaderSymbolPoints = 13;

IconButton* diffHeaderButton(const QString& symbol, const QString& help, QWidget* parent) {
    return new IconButton(symbol, kDiffHeaderSymbolPoints, Role::TextDim, help,
                          QSize(kDiffHeaderButtonSide, kDiffHeaderButtonSide),
                          IconButton::Wash::rounded, parent);
}

ThemedLabel* wrapped(const QString& text, qreal points, Role role, QWidget* parent,
                     Qt::Alignment align = Qt::AlignLeft) {
    auto* label = ThemedLabel::wrapping(text, VarnuFont::regular(points), role, parent);
    // setAlignment() replaces both directions at once, so the vertical part is added here and
    // callers pass a horizontal flag alone.
    label->setAlignment(align | Qt::AlignTop);
    // Failure headlines and the agent's host name come through here. Plain text shows angle
    // brackets in them as typed, where Qt's automatic detection could take them for markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A divider of the panel, tinted as its rules are.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is looked up at paint time and not stored, so a repaint is enough to pick up
        // another palette.
        p.fillRect(rect(), currentPalette().bgLine);
    }
};

QWidget* divider(QWidget* parent) {
    return new Divider(parent);
}

// A block with a coloured rule down its left side: calm while waiting, danger otherwise.
class RuleBlock : public QWidget {
public:
    explicit RuleBlock(QWidget* parent) : QWidget(parent) {
        m_column = new QVBoxLayout(this);
        // The left margin keeps the column clear of the bar that paintEvent() draws from x = 0 to
        // kRuleWidth, with Spacing::m between them.
        m_column->setContentsMargins(kRuleWidth + Spacing::m, 0, 0, 0);
        m_column->setSpacing(Spacing::m);
        followTheme(this);
    }
    QVBoxLayout* column() const { return m_column; }
    void setWaiting(bool waiting) {
        m_waiting = waiting;
        // The flag matters only to paintEvent(), so without a repaint request the bar would keep
        // its old colour.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, kRuleWidth, height()),
                   m_waiting ? currentPalette().bgLine : currentPalette().danger);
    }

private:
    QVBoxLayout* m_column;
    // A block that is not told otherwise paints in the danger colour.
    bool m_waiting = false;
};

// Monospaced text in a rounded quiet well that scrolls sideways.
class MonoWell : public QScrollArea {
public:
    explicit MonoWell(QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("diffMonoWell"));
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_label = new ThemedLabel({}, VarnuFont::monospace(TypeScale::caption), Role::TextMid);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_label->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
        // The label was made without a parent; setWidget() hands its ownership to the scroll area.
        setWidget(m_label);
        // The label keeps the size that setText() gives it, so a line wider than the viewport
        // overflows and can be scrolled sideways.
        setWidgetResizable(false);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        followTheme(this);
    }
    void setText(const QString& text) {
        m_label->setText(text);
        m_label->adjustSize();
        // Vertical scrolling is off, so the well has to be as tall as its text. The height is read
        // after adjustSize(), since before that it would still belong to the previous text: a
        // label 60 high makes a well 62 high.
        setFixedHeight(m_label->height() + 2);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // A scroll area receives its viewport's paint events here, so the painter must be opened
        // on the viewport and not on the widget itself.
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A pen of width 1 is centred on its path. The half-pixel inset puts the outline exactly
        // on the outermost pixels: a viewport 100 wide gets a path from 0.5 to 99.5, painted from
        // 0 to 100.
        path.addRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(path, currentPalette().bgQuiet);
        p.setPen(QPen(currentPalette().border, 1));
        p.drawPath(path);
        QScrollArea::paintEvent(event);
    }

private:
    ThemedLabel* m_label;
};

struct FailureParts {
    RuleBlock* rule;
    ThemedLabel* headline;
    MonoWell* detail;
    SheetButton* retry;
};

// A centred column of at most 380 pt inside the whole content area.
QWidget* centredPage(QWidget* parent, QVBoxLayout** column) {
    // Returns the page for the stack and hands its inner layout back through `column` for the
    // caller to fill. Equal stretches above and below keep the column in the vertical middle.
    auto* page = new QWidget(parent);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    outer->addStretch();
    auto* inner = new QWidget(page);
    inner->setMaximumWidth(kColumnMaxWidth);
    *column = new QVBoxLayout(inner);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(Spacing::l);
    outer->addWidget(inner, 0, Qt::AlignHCenter);
    outer->addStretch();
    return page;
}

}  // namespace

// Creates every page and control up front, so that refresh() can touch them all without checking.
// There is no model at this stage; showEvent() makes it.
DiffPanel::DiffPanel(std::shared_ptr<DiffCalls> calls, const AppModel& model, Clock& clock,
                     const Workspace& workspace, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_app(model), m_clock(clock), m_workspace(workspace) {
    setObjectName(QStringLiteral("diffPanel"));
    setMinimumWidth(kMinWidth);
    // The factory runs again at each show, so it keeps its own share of `calls`, and the inner
    // function copies that share for the model's use. `clock` is captured by reference and has to
    // outlive them.
    m_factory = [calls = std::move(calls), &clock](const Workspace& w, QObject* owner) {
        return new DiffModel(
            [calls](QString workspaceId) { return calls->workspaceDiff(std::move(workspaceId)); },
            clock, w, owner);
    };
    followTheme(this);

    auto* column = BareBox::columnOf(this, 0);

    auto* header = new QWidget(this);
    header->setFixedHeight(kDiffPanelHeaderHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(Spacing::xl, 0, Spacing::xl, 0);
    row->setSpacing(Spacing::m);
    row->addWidget(new ThemedLabel(QStringLiteral("Diff"),
                                   VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body),
                                   Role::Text, header));
    const QFont mono = VarnuFont::monospace(TypeScale::caption);
    m_count = new ThemedLabel({}, mono, Role::TextDim, header);
    m_count->setObjectName(QStringLiteral("diffFileCount"));
    m_truncatedMark = new ThemedLabel(QStringLiteral("truncated"), mono, Role::TextDim, header);
    m_plus = new ThemedLabel({}, mono, Role::Success, header);
    m_plus->setObjectName(QStringLiteral("diffTotalAdded"));
    m_minus = new ThemedLabel({}, mono, Role::Danger, header);
    m_minus->setObjectName(QStringLiteral("diffTotalRemoved"));
    for (QWidget* w : {static_cast<QWidget*>(m_count), static_cast<QWidget*>(m_truncatedMark),
                       static_cast<QWidget*>(m_plus), static_cast<QWidget*>(m_minus)})
        row->addWidget(w);
    row->addStretch(1);
    row->addSpacing(Spacing::m);
    m_expand = diffHeaderButton(QStringLiteral("chevron.up.chevron.down"),
                                QStringLiteral("Open every file"), header);
    m_expand->setObjectName(QStringLiteral("diffExpandAll"));
    m_reread = diffHeaderButton(QStringLiteral("arrow.clockwise"),
                                QStringLiteral("Read the worktree again"), header);
    m_reread->setObjectName(QStringLiteral("diffReread"));
    row->addWidget(m_expand);
    row->addWidget(m_reread);
    if (onClose) {
        m_close =
            diffHeaderButton(QStringLiteral("xmark"), QStringLiteral("Close the diff"), header);
        m_close->setObjectName(QStringLiteral("diffClose"));
        row->addWidget(m_close);
        // Queued: closing deletes this panel, and the press must return first.
        connect(m_close, &QAbstractButton::clicked, this, std::move(onClose), Qt::QueuedConnection);
    }
    column->addWidget(header);
    column->addWidget(divider(this));

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    // Each centredPage() call points this at a new column, so a page's widgets must be added
    // before the next call.
    QVBoxLayout* c = nullptr;
    m_notGit = centredPage(m_stack, &c);
    m_notGit->setObjectName(QStringLiteral("diffNotGit"));
    c->addWidget(wrapped(QStringLiteral("Not a git repository"), 15, Role::Text, m_notGit,
                         Qt::AlignHCenter));
    c->addWidget(wrapped(QStringLiteral("This workspace runs in a folder git isn't tracking, so "
                                        "there is nothing to compare. Workspaces created inside "
                                        "a git repository show their changes here."),
                         12, Role::TextDim, m_notGit, Qt::AlignHCenter));
    m_stack->addWidget(m_notGit);

    m_consent = centredPage(m_stack, &c);
    m_consent->setObjectName(QStringLiteral("diffConsent"));
    c->addWidget(new SymbolView(QStringLiteral("lock.fill"), 20, Role::TextDim, m_consent), 0,
                 Qt::AlignHCenter);
    c->addWidget(wrapped(QStringLiteral("Zero-knowledge workspace"), 15, Role::Text, m_consent,
                         Qt::AlignHCenter));
    c->addWidget(wrapped(
        QStringLiteral("Asking for this diff sends the worktree's file contents through Varnu's "
                       "servers in the clear — the thing this workspace was created to avoid. "
                       "The web app and iPhone fetch it without asking."),
        12, Role::TextDim, m_consent, Qt::AlignHCenter));
    auto* reveal = new SheetButton(QStringLiteral("Show the diff anyway"),
                                   SheetButton::Kind::secondary, m_consent);
    reveal->setObjectName(QStringLiteral("diffReveal"));
    c->addWidget(reveal, 0, Qt::AlignHCenter);
    m_stack->addWidget(m_consent);

    // Two pointers for one page: m_failureOnly is the content that refreshFailureBlock() refills,
    // m_failurePage the scrolling wrapper that sits in the stack. refresh() fills the first and
    // switches to the second.
    m_failureOnly = new QWidget;
    m_failureOnly->setObjectName(QStringLiteral("diffFailureOnly"));
    auto* failureColumn = new QVBoxLayout(m_failureOnly);
    failureColumn->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    // Lasts until the first refreshFailureBlock(), which empties this layout, spacers included,
    // and puts its own stretch below the new content.
    failureColumn->addStretch();
    m_failurePage = ScrollPage::around(m_failureOnly, m_stack);
    m_stack->addWidget(m_failurePage);

    m_waiting = centredPage(m_stack, &c);
    m_waiting->setObjectName(QStringLiteral("diffWaiting"));
    c->addWidget(new BillingSpinner(m_waiting), 0, Qt::AlignHCenter);
    c->addWidget(wrapped(
        QStringLiteral("Reading the worktree on ") + workspace.agentHostHostname + u'\u2026', 12,
        Role::TextMid, m_waiting, Qt::AlignHCenter));
    m_stopWaiting =
        new SheetButton(QStringLiteral("Stop waiting"), SheetButton::Kind::secondary, m_waiting);
    m_stopWaiting->setObjectName(QStringLiteral("diffStopWaiting"));
    c->addWidget(m_stopWaiting, 0, Qt::AlignHCenter);
    m_stack->addWidget(m_waiting);

    // The failure, sealed and clean blocks sit above the list and refresh() shows or hides them
    // separately, so a failed reread can appear over the rows of the last answer.
    m_listPage = new QWidget(m_stack);
    auto* listColumn = BareBox::columnOf(m_listPage, 0);
    m_listFailure = new QWidget(m_listPage);
    m_listFailure->setObjectName(QStringLiteral("diffListFailure"));
    // This has to stay a QVBoxLayout, as does the one in m_failureOnly: refreshFailureBlock()
    // casts the block's layout to that type without checking.
    auto* lf = new QVBoxLayout(m_listFailure);
    lf->setContentsMargins(Spacing::xl, 12, Spacing::xl, 12);
    listColumn->addWidget(m_listFailure);
    m_sealed = new QWidget(m_listPage);
    m_sealed->setObjectName(QStringLiteral("diffSealed"));
    auto* sealedColumn = new QVBoxLayout(m_sealed);
    sealedColumn->setContentsMargins(Spacing::xl, 12, Spacing::xl, 12);
    auto* sealedRule = new RuleBlock(m_sealed);
    sealedRule->column()->addWidget(wrapped(
        QStringLiteral("This workspace is encrypted and the answer came back sealed. Varnu on "
                       "this computer can't read it — open the workspace in the web app or on "
                       "iPhone to see the diff."),
        13, Role::Text, sealedRule));
    sealedColumn->addWidget(sealedRule);
    listColumn->addWidget(m_sealed);
    m_clean = new QWidget(m_listPage);
    m_clean->setObjectName(QStringLiteral("diffClean"));
    auto* cleanColumn = new QVBoxLayout(m_clean);
    cleanColumn->setContentsMargins(Spacing::xl, Spacing::page, Spacing::xl, Spacing::page);
    cleanColumn->setSpacing(Spacing::m);
    cleanColumn->addWidget(new SymbolView(QStringLiteral("checkmark"), 18, Role::Success, m_clean),
                           0, Qt::AlignHCenter);
    cleanColumn->addWidget(wrapped(QStringLiteral("Worktree clean — no changes."), 13, Role::Text,
                                   m_clean, Qt::AlignHCenter));
    cleanColumn->addWidget(
        wrapped(QStringLiteral("Nothing has been added, changed or deleted since the last commit."),
                12, Role::TextDim, m_clean, Qt::AlignHCenter));
    listColumn->addWidget(m_clean);
    m_list = new DiffListView(m_listPage);
    listColumn->addWidget(m_list, 1);
    m_stack->addWidget(m_listPage);

    m_footer = new QWidget(this);
    auto* footerColumn = BareBox::columnOf(m_footer, 0);
    // The divider lives inside m_footer so that it disappears together with the text when nothing
    // has been loaded.
    footerColumn->addWidget(divider(m_footer));
    auto* footerRow = new QWidget(m_footer);
    footerRow->setFixedHeight(kFooterHeight);
    auto* fr = new QHBoxLayout(footerRow);
    fr->setContentsMargins(Spacing::xl, 0, Spacing::xl, 0);
    m_footerText = new ThemedLabel({}, mono, Role::TextFaint, footerRow);
    m_footerText->setObjectName(QStringLiteral("diffFooter"));
    fr->addWidget(m_footerText);
    fr->addStretch();
    footerColumn->addWidget(footerRow);
    column->addWidget(m_footer);

    connect(m_expand, &QAbstractButton::clicked, this, [this] {
        if (!m_model)
            return;
        // One open file is enough to make this a close button: with 1 of 10 open, the first press
        // closes it and the next opens all 10. refresh() chooses the label by the same test, so
        // change both together.
        if (m_model->expanded().isEmpty())
            m_model->expandAll();
        else
            m_model->collapseAll();
    });
    connect(m_reread, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->retry();
    });
    connect(reveal, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->revealZeroKnowledge();
    });
    connect(m_stopWaiting, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->stopWaiting();
    });
    // The set of open files belongs to the model. The list reports the path and gets the set back
    // from refresh() through setContent().
    connect(m_list, &DiffListView::toggled, this, [this](const QString& path) {
        if (m_model)
            m_model->toggle(path);
    });
    connect(m_list, &DiffListView::copied, this,
            [](const QString& text) { QGuiApplication::clipboard()->setText(text); });
    // `model` is the constructor's AppModel here; the DiffModel is m_model.
    connect(&model, &AppModel::workspacesChanged, this, [this] { followWorkspaces(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // Anything other than active, be it inactive, hidden or suspended, reaches the
                // model as false.
                if (m_model)
                    m_model->scenePhaseChanged(state == Qt::ApplicationActive);
            });
    // With no model yet, this hides the stack and the footer and disables the reread button, so
    // the panel starts in a defined state.
    refresh();
}

DiffPanel::~DiffPanel() = default;

// Null before the first show, and a different object after each later one, so callers should ask
// again and not keep the pointer.
DiffModel* DiffPanel::model() const {
    return m_model;
}

// Replaces the model with a new one that receives nothing but the workspace, so open files and the
// last answer are not carried over. The old one lives until the event loop deletes it; if it still
// signals, refresh() reads the new m_model.
void DiffPanel::makeModel() {
    if (m_model)
        m_model->deleteLater();
    m_model = m_factory(m_workspace, this);
    // Connected before start(), so that a change reported during start() is not lost. The
    // refresh() after it covers a start that reports nothing.
    connect(m_model, &DiffModel::changed, this, [this] { refresh(); });
    m_model->start();
    refresh();
}

void DiffPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt also sends show events when a minimised window is restored, so that can make a new model
    // too. m_workspace is current by then, because followWorkspaces() keeps running while the
    // panel is hidden.
    makeModel();
}

void DiffPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The model is kept, stopped, until the next show replaces it.
    if (m_model)
        m_model->stopPolling();
}

void DiffPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), currentPalette().bgSoft);
}

void DiffPanel::followSession(const SessionStore& sessions) {
    m_sessions = &sessions;
    // Drops the watch of an earlier call, so that two sessions cannot both drive the footer. On
    // the first call the connection is empty and this does nothing.
    QObject::disconnect(m_sessionWatch);
    // The session is looked up once, at this call. If there is none, no watch is set, and the
    // footer follows the store at the next refresh().
    if (WorkspaceSession* session = sessions.session(m_workspace.id))
        m_sessionWatch =
            connect(session, &WorkspaceSession::changed, this, [this] { refreshFooter(); });
    refreshFooter();
}

// Separate from refresh() so that a session change rewrites the footer without rebuilding the
// body. The load time is dereferenced only after the check that there is one.
void DiffPanel::refreshFooter() {
    DiffModel* model = m_model;
    m_footer->setVisible(model && model->lastLoaded());
    if (model && model->lastLoaded())
        m_footerText->setText(
            P::footer(*model->lastLoaded(), model->pollsOnItsOwn(), sessionOver()));
}

bool DiffPanel::sessionOver() const {
    // Until followSession() has supplied a store, the workspace record's own status decides.
    return m_sessions ? WorkspaceLiveState::sessionOver(*m_sessions, m_workspace)
                      : isTerminal(m_workspace.status);
}

// Takes the fresh record with this panel's id. If the list no longer has that id, the last copy
// stays in use and nothing is redrawn.
void DiffPanel::followWorkspaces() {
    for (const Workspace& w : m_app.workspaces()) {
        if (w.id != m_workspace.id)
            continue;
        // Compared before the copy below; afterwards both sides would be equal and the model would
        // not hear of a status change. Other changes update m_workspace and the display, but are
        // not passed to the model.
        const bool statusChanged = w.status != m_workspace.status;
        m_workspace = w;
        if (statusChanged && m_model)
            m_model->workspaceUpdated(w);
        refresh();
        return;
    }
}

void DiffPanel::watchTheWait() {
    // "Stop waiting" shows when the request now on screen has lasted five seconds.
    const Generation::Ticket ticket = m_waitTimer.begin();
    // Each request gets its own five seconds. If one starts at 0 s and another replaces it at 3 s,
    // the button appears at 8 s, because the first wait wakes at 5 s with an outdated ticket and
    // stops.
    m_waitIsLong = false;
    // The lambda captures nothing on purpose: captures live in the lambda object, which is gone
    // when this function returns, while parameters are kept in the coroutine's frame across the
    // sleep.
    auto wait = [](QPointer<DiffPanel> self, Clock& clock,
                   Generation::Ticket ticket) -> QCoro::Task<> {
        QCoro::Task<> sleep = clock.sleep(kLongWait);
        co_await std::move(sleep);
        // The panel may have been deleted during the sleep, so the pointer is tested before the
        // ticket is read through it.
        if (!self || !self->m_waitTimer.isCurrent(ticket))
            co_return;
        self->m_waitIsLong = true;
        // While the same request is on screen, refresh() finds the waiting page current and
        // m_waitKey unchanged. It therefore starts no second wait, and the flag just set survives
        // to show the button.
        self->refresh();
    };
    detach(wait(QPointer<DiffPanel>(this), m_clock, ticket), "diff wait");
}

// Serves both places a failure can appear. Above the list it adds the snapshot note; on the page
// of its own it adds a stretch that holds the block at the top.
void DiffPanel::refreshFailureBlock(QWidget* block, bool withSnapshotNote) {
    // Rebuilt from the model's failure each time it changes; it holds a few widgets only.
    QLayout* layout = block->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A widget awaiting deletion is still a child of the block, so it is hidden at once to
            // keep it from showing beside its replacement.
            w->hide();
            // Deletion has to wait for the event loop: a press on Retry can lead back here through
            // the model's changed signal while that very button is still emitting clicked.
            w->deleteLater();
        }
        // takeAt() gives the layout item to the caller. Deleting it frees the item or spacer, not
        // the widget it held.
        delete item;
    }
    // The conditional yields a temporary optional, a copy of the model's failure, and the const
    // reference keeps that copy alive to the end of the function.
    const auto& failure = m_model ? m_model->failure() : std::nullopt;
    // The block was emptied above, so without a failure it is hidden and keeps no trace of the
    // previous one.
    block->setVisible(bool(failure));
    if (!failure)
        return;
    auto* inner = new QWidget(block);
    auto* column = BareBox::columnOf(inner, Spacing::m);
    auto* rule = new RuleBlock(inner);
    rule->setObjectName(QStringLiteral("diffFailure"));
    rule->setWaiting(failure->isWaiting);
    auto* headline = wrapped(failure->headline, 13, Role::Text, rule);
    headline->setObjectName(QStringLiteral("diffFailureHeadline"));
    rule->column()->addWidget(headline);
    if (failure->detail) {
        auto* well = new MonoWell(rule);
        well->setText(*failure->detail);
        rule->column()->addWidget(well);
    }
    if (failure->canRetry) {
        auto* retry = new SheetButton(QStringLiteral("Retry"), SheetButton::Kind::secondary, rule);
        retry->setObjectName(QStringLiteral("diffRetry"));
        // m_model is read when the button is pressed, so the retry goes to whichever model the
        // panel has at that moment.
        connect(retry, &QAbstractButton::clicked, this, [this] {
            if (m_model)
                m_model->retry();
        });
        rule->column()->addWidget(retry, 0, Qt::AlignLeft);
    }
    column->addWidget(rule);
    if (withSnapshotNote)
        column->addWidget(wrapped(QStringLiteral("Showing the last snapshot that came back."), 12,
                                  Role::TextDim, inner));
    static_cast<QVBoxLayout*>(layout)->addWidget(inner);
    if (!withSnapshotNote)
        static_cast<QVBoxLayout*>(layout)->addStretch();
}

void DiffPanel::refresh() {
    DiffModel* model = m_model;
    // An answer with at least one file is needed. Otherwise the count, the truncation mark and the
    // totals all stay hidden.
    const bool listed = model && model->everAnswered() && !model->entries().empty();
    const int files = listed ? int(model->entries().size()) : 0;
    m_count->setVisible(listed);
    m_count->setText(P::fileCount(files));
    m_truncatedMark->setVisible(listed && model->truncated());
    // Totals appear for a complete list only; a truncated one shows the mark in their place. With
    // 12 lines added and none removed, the header reads +12 and has no minus figure.
    const bool totals = listed && !model->truncated();
    m_plus->setVisible(totals && model->totalAdded() > 0);
    m_minus->setVisible(totals && model->totalRemoved() > 0);
    if (totals) {
        m_plus->setText(u'+' + QString::number(model->totalAdded()));
        // U+2212 is the true minus sign, not a hyphen.
        m_minus->setText(QChar(0x2212) + QString::number(model->totalRemoved()));
    }
    // With a single file the button would do no more than that file's own header does, so it needs
    // two or more.
    m_expand->setVisible(model && model->entries().size() > 1);
    if (model)
        m_expand->setLabel(model->expanded().isEmpty() ? QStringLiteral("Open every file")
                                                       : QStringLiteral("Close every file"));
    m_reread->setEnabled(bool(model));
    refreshFooter();
    // Everything above tests `model` for itself; everything below dereferences it.
    if (!model) {
        m_stack->setVisible(false);
        return;
    }
    m_stack->setVisible(true);
    if (P::body(*model) != P::Body::waiting) {
        // Leaving the wait ends its timer and forgets its request, so the next wait counts from
        // the start.
        m_waitTimer.cancel();
        m_waitKey.reset();
    }
    switch (P::body(*model)) {
        case P::Body::notGit:
            m_stack->setCurrentWidget(m_notGit);
            break;
        case P::Body::zeroKnowledge:
            m_stack->setCurrentWidget(m_consent);
            break;
        case P::Body::failureOnly:
            refreshFailureBlock(m_failureOnly, false);
            m_stack->setCurrentWidget(m_failurePage);
            break;
        case P::Body::waiting:
            // A wait begins when the page comes up or when a different request has started while
            // it is up; other refreshes leave the running timer alone. The test must come before
            // setCurrentWidget(), or the first condition could not be true.
            if (m_stack->currentWidget() != m_waiting || model->loadStartedAt() != m_waitKey) {
                m_waitKey = model->loadStartedAt();
                watchTheWait();
            }
            m_stack->setCurrentWidget(m_waiting);
            break;
        case P::Body::list:
            refreshFailureBlock(m_listFailure, true);
            m_sealed->setVisible(model->unreadable());
            // An unreadable answer may also have no entries, so it is ruled out first; otherwise a
            // sealed diff would be announced as a clean worktree.
            m_clean->setVisible(!model->unreadable() && model->entries().empty());
            m_list->setContent(model->entries(), model->expanded(), model->truncated(),
                               model->orphanLines());
            m_stack->setCurrentWidget(m_listPage);
            break;
    }
    // Comes after the switch because watchTheWait() may just have cleared the flag for a new
    // request.
    m_stopWaiting->setVisible(m_waitIsLong);
}

}  // namespace varnu
