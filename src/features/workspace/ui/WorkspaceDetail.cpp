#include "features/workspace/ui/WorkspaceDetail.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "attach/ui/TerminalPane.h"
#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/AtmosphereGlow.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/SheetHost.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "e2e/E2EGate.h"
#include "e2e/ui/E2EBannerView.h"
#include "e2e/ui/E2EPaneMessage.h"
#include "e2e/ui/E2ETrustSheet.h"
#include "features/session_controls/SessionControlsModel.h"
#include "features/session_controls/ui/WorkspaceActionsMenu.h"
#include "features/workspace/WorkspacePagePresentation.h"
#include "features/workspace/WorkspacePaneRoom.h"
#include "features/workspace/WorkspaceRename.h"
#include "features/workspace/ui/SessionEndedPanel.h"
#include "features/workspace/ui/WorkspaceHeader.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/ReduceMotion.h"
#include "platform/ui/TerminalView.h"
#include "state/AppContext.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "state/WorkspaceLive.h"

namespace varnu {

namespace P = WorkspacePagePresentation;

namespace {
constexpr int kRule = 1;
constexpr int kDiffWidth = 460;
constexpr int kFilesWidth = 620;
constexpr int kShellMinHeight = 140;
constexpr int kShellHeight = 220;
constexpr QSize kFeedbackMinimum{720, 560};
}  // namespace

// The status line over the terminal: a sentence in its tone and the buttons that fit.
class PageBanner : public QWidget {
public:
    explicit PageBanner(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pageBanner"));
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m + kRule);
        m_row->setSpacing(Spacing::m);
        m_text = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                                 Role::TextDim, this);
        m_text->setObjectName(QStringLiteral("bannerText"));
        m_text->setWordWrap(true);
        m_row->addWidget(m_text, 1);
        followTheme(this);
    }

    void show(const P::Banner& banner, std::function<void(P::BannerAction)> onAction) {
        m_text->setText(banner.text);
        m_text->setRole(banner.tone);
        if (banner.actions != m_actions) {
            m_actions = banner.actions;
            for (QPushButton* b : std::as_const(m_buttons))
                b->deleteLater();
            m_buttons.clear();
            for (P::BannerAction action : banner.actions) {
                auto* button = new QPushButton(P::actionTitle(action), this);
                button->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
                button->setAccessibleName(P::actionTitle(action));
                m_row->addWidget(button);
                m_buttons << button;
            }
        }
        for (qsizetype i = 0; i < m_buttons.size(); ++i) {
            m_buttons[i]->disconnect(this);
            connect(m_buttons[i], &QPushButton::clicked, this,
                    [onAction, action = m_actions[i]] { onAction(action); });
        }
        setAccessibleName(banner.text);
        setVisible(true);
    }

    QString text() const { return m_text->text(); }
    const QList<P::BannerAction>& actions() const { return m_actions; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& palette = currentPalette();
        p.fillRect(rect(), palette.bgQuiet);
        p.fillRect(QRect(0, height() - kRule, width(), kRule), palette.bgLine);
    }

private:
    QHBoxLayout* m_row;
    ThemedLabel* m_text;
    QList<P::BannerAction> m_actions;
    QList<QPushButton*> m_buttons;
};

namespace {
// The vertical split of the terminal column, which tells the page when its height changed
// and when it came on screen (a size given while hidden arrives before it is visible).
class PaneSplit : public QSplitter {
public:
    PaneSplit(QWidget* parent, std::function<void()> onResized)
        : QSplitter(Qt::Vertical, parent), m_onResized(std::move(onResized)) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QSplitter::resizeEvent(event);
        m_onResized();
    }
    void showEvent(QShowEvent* event) override {
        QSplitter::showEvent(event);
        m_onResized();
    }

private:
    std::function<void()> m_onResized;
};

// A task from a free coroutine, so nothing it needs lives in a lambda that may go first.
QCoro::Task<> reloadModel(AppModel* model) {
    QCoro::Task<> reloading = model->reload();
    co_await std::move(reloading);
}

// The fixed-width side panel of a pane: a 1-pt rule, then the panel.
QWidget* sidePanel(QWidget* parent, int width, const char* name) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new BillingHairline(Qt::Vertical, Role::BgLine, holder));
    holder->setFixedWidth(width + kRule);
    holder->hide();
    return holder;
}

// A side panel's content replaces what it held.
void fill(QWidget* holder, QPointer<QWidget>& current, QWidget* content) {
    delete current.data();
    current = content;
    if (content) {
        content->setParent(holder);
        holder->layout()->addWidget(content);
        content->show();
    }
}
}  // namespace

WorkspaceDetail::WorkspaceDetail(AppContext& context, SessionControlsModel& controls,
                                 const Workspace& workspace, QWidget* noticeBar,
                                 WorkspacePageSlots slots, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_controls(controls),
      m_workspace(workspace),
      m_slots(std::move(slots)) {
    setObjectName(QStringLiteral("workspacePage"));
    m_live = context.sessions.ensure(workspace.id);
    m_session = &m_live->session();
    // The store never connects a session. One that is already bound carries on as it is: a
    // tab switch back must not drop a live terminal and attach again. One that ended while
    // its workspace came back to life (resumed from elsewhere while this page was away)
    // opens again, as a change to live does while the page is shown.
    const WorkspaceSession::State::Kind kind = m_session->state().kind;
    if (kind == WorkspaceSession::State::Kind::idle ||
        (kind == WorkspaceSession::State::Kind::sessionEnded && !isTerminal(workspace.status)))
        m_session->open(workspace);

    AppModel* model = &context.model;
    m_rename = new WorkspaceRename(
        m_slots.rename, [model] { return reloadModel(model); }, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new WorkspaceHeader(*m_rename, context.clock, this);
    if (QWidget* attach = m_slots.attachControl ? m_slots.attachControl(workspace) : nullptr)
        m_header->setAttachControl(attach);
    m_shareControl = m_slots.shareControl ? m_slots.shareControl(workspace) : nullptr;
    if (m_shareControl)
        m_header->setShareControl(m_shareControl);
    layout->addWidget(m_header);
    layout->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, this));
    if (m_slots.encryptionBanner) {
        m_encryptionBanner = m_slots.encryptionBanner(m_workspace, *m_session);
        if (m_encryptionBanner) {
            m_encryptionBanner->setParent(this);
            layout->addWidget(m_encryptionBanner);
        }
    }
    QPointer<WorkspaceDetail> self(this);
    auto verify = [self] {
        if (self && self->gate())
            detach(self->gate()->verifyFingerprint(), "verify host fingerprint");
    };
    auto reconnect = [self] {
        if (self && self->m_session)
            self->m_session->manualReconnect();
    };
    m_e2eBanner = new E2EBannerView(verify, reconnect, this);
    layout->addWidget(m_e2eBanner);
    m_banner = new PageBanner(this);
    m_banner->hide();
    layout->addWidget(m_banner);
    // What a command issued from this page is doing, then how it ended.
    if (noticeBar) {
        noticeBar->setParent(this);
        layout->addWidget(noticeBar);
    }

    // The pane area: the content (terminal column, ended panel, blocked panel, the wait for
    // the host's key), and the files beside it.
    auto* area = new QHBoxLayout;
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    m_content = new QStackedWidget(this);
    auto* column = new QWidget(m_content);
    column->setObjectName(QStringLiteral("terminalColumn"));
    auto* columnRow = new QHBoxLayout(column);
    columnRow->setContentsMargins(0, 0, 0, 0);
    columnRow->setSpacing(0);
    m_split = new PaneSplit(column, [this] { fitShellPane(); });
    m_split->setObjectName(QStringLiteral("terminalSplit"));
    m_split->setChildrenCollapsible(false);
    m_pane = new TerminalPane(m_session, Theme::current().palette(), context.clock, m_split);
    m_pane->setReduceMotion(m_context.motion.isOn());
    m_split->addWidget(m_pane);
    m_split->setMinimumHeight(mainMinimumHeight());
    connect(m_split, &QSplitter::splitterMoved, this, [this] {
        if (m_shell)
            m_shellWanted = m_shell->height();
    });
    // The panes, and under them the upload tray while it lists anything: docked, so it
    // never covers the prompt line a path is typed on, whichever pane is shown.
    auto* panes = new QVBoxLayout;
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    panes->addWidget(m_split, 1);
    columnRow->addLayout(panes, 1);
    m_diffHolder = sidePanel(column, kDiffWidth, "diffSlot");
    columnRow->addWidget(m_diffHolder);
    m_content->addWidget(column);
    m_ended = new SessionEndedPanel(m_content);
    m_content->addWidget(m_ended);
    m_blocked = new E2EPaneMessage(verify, reconnect, m_content);
    m_content->addWidget(m_blocked);
    m_trustWait = new QWidget(m_content);
    m_trustWait->setObjectName(QStringLiteral("trustWait"));
    m_content->addWidget(m_trustWait);
    // Only the page shown holds the content to its least width: a stack asks for the widest
    // of all its pages, and the ended panel's least width, never on screen beside the
    // terminal, pushed the files past the window's edge in a small window.
    auto holdToShown = [stack = m_content] {
        for (int i = 0; i < stack->count(); ++i) {
            QWidget* page = stack->widget(i);
            page->setSizePolicy(
                i == stack->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                page->sizePolicy().verticalPolicy());
        }
    };
    holdToShown();
    connect(m_content, &QStackedWidget::currentChanged, this, holdToShown);
    m_panes = panes;
    m_trayDock = new QVBoxLayout;
    m_trayDock->setContentsMargins(0, 0, 0, 0);
    m_trayDock->setSpacing(0);
    m_trayDock->addWidget(m_content, 1);
    area->addLayout(m_trayDock, 1);
    m_filesHolder = sidePanel(this, kFilesWidth, "filesSlot");
    area->addWidget(m_filesHolder);
    layout->addLayout(area, 1);

    if (m_slots.uploadDropTarget)
        m_slots.uploadDropTarget(m_pane, m_workspace);
    if (m_slots.uploadTray) {
        m_tray = m_slots.uploadTray(m_workspace);
        if (m_tray) {
            m_tray->setParent(column);
            panes->addWidget(m_tray, 0, Qt::AlignRight);
        }
    }

    connect(m_header, &WorkspaceHeader::refreshRequested, this, &WorkspaceDetail::refreshViewport);
    connect(m_header, &WorkspaceHeader::actionsRequested, this, &WorkspaceDetail::openActions);
    connect(m_header, &WorkspaceHeader::diffToggled, this,
            [this] { setShowingDiff(!m_showingDiff); });
    connect(m_header, &WorkspaceHeader::filesToggled, this,
            [this] { setShowingFiles(!m_showingFiles); });
    connect(m_header, &WorkspaceHeader::shellToggled, this,
            [this] { setShowingShell(!m_showingShell); });
    connect(m_header, &WorkspaceHeader::terminalChosen, this, [this] {
        m_conversationVisible = false;
        placeSlots();
    });
    connect(m_header, &WorkspaceHeader::conversationChosen, this, [this] {
        m_conversationVisible = true;
        placeSlots();
    });

    connect(&Theme::notifier(), &Theme::changed, this, &WorkspaceDetail::followTheme);
    connect(&m_context.motion, &ReduceMotion::changed, m_pane, &TerminalPane::setReduceMotion);
    connect(&context.model, &AppModel::meChanged, this, &WorkspaceDetail::followUser);
    connect(&context.model, &AppModel::workspacesChanged, this, &WorkspaceDetail::followWorkspaces);
    connect(m_session, &WorkspaceSession::changed, this, &WorkspaceDetail::refresh);
    connect(&context.model, &AppModel::hostsChanged, this, &WorkspaceDetail::refresh);
    // The host-key question and the encryption views follow the gate; trusting a host
    // reconnects the live session, whose next admission finds the host trusted.
    m_trust = new E2ETrustSheet(this, this);
    if (E2EGate* g = gate()) {
        m_gateWatch = connect(g, &E2EGate::changed, this, &WorkspaceDetail::refresh);
        QPointer<WorkspaceSession> session = m_session;
        g->onTrusted = [session] {
            if (session)
                session->manualReconnect();
        };
        m_trust->setGate(g);
    }
    const QStringList remembered = WorkspacePaneRoom::recall(context.settings, workspace.id);
    m_showingDiff = remembered.contains(QStringLiteral("diff"));
    m_showingFiles = remembered.contains(QStringLiteral("files"));
    m_showingShell = remembered.contains(QStringLiteral("shell"));
    // A workspace that waits for the person opens on what it asks, unless panes were chosen.
    m_conversationVisible = remembered.contains(QStringLiteral("conversation")) ||
                            (remembered.isEmpty() && workspace.needsAttention &&
                             workspace.cliAgent == QLatin1String("claude-code"));
    followUser();
    refresh();
}

WorkspaceDetail::~WorkspaceDetail() {
    QObject::disconnect(m_gateWatch);
}

E2EGate* WorkspaceDetail::gate() const {
    if (m_session)
        if (E2EGate* g = m_session->encryption().gate())
            return g;
    return &m_context.model.idleE2EGate();
}

bool WorkspaceDetail::showsEndedPanel() const {
    return m_content->currentWidget() == m_ended;
}

bool WorkspaceDetail::showsBlockedPanel() const {
    return m_content->currentWidget() == m_blocked;
}

bool WorkspaceDetail::showsTrustWait() const {
    return m_content->currentWidget() == m_trustWait;
}

bool WorkspaceDetail::sessionIsOver() const {
    return m_session && P::sessionIsOver(P::SessionView::of(*m_session), m_workspace);
}

SessionCommandTarget WorkspaceDetail::commandTarget() const {
    SessionCommandTarget target;
    target.context = SessionContext::of(m_workspace, m_context.model.hosts());
    target.controls = &m_controls;
    target.isDark = Theme::current().isDark();
    target.origin = SessionCommandOrigin::pane;
    if (m_slots.notifications)
        target.notifications = m_slots.notifications();
    QPointer<const WorkspaceDetail> self(this);
    if (m_slots.rename) {
        target.onRename = [self] {
            if (self)
                const_cast<WorkspaceDetail*>(self.data())->startRename();
        };
    }
    return target;
}

void WorkspaceDetail::startRename() {
    m_rename->start(m_workspace);
}

void WorkspaceDetail::setShowingDiff(bool on) {
    m_showingDiff = on;
    placeSlots();
}

void WorkspaceDetail::setShowingFiles(bool on) {
    m_showingFiles = on;
    placeSlots();
}

void WorkspaceDetail::setShowingShell(bool on) {
    m_showingShell = on;
    placeSlots();
}

void WorkspaceDetail::refreshViewport() {
    // The agent side sends the pane's screen again; before the attach there is nothing to ask.
    if (m_session && m_session->hasSocket() &&
        m_session->state().kind == WorkspaceSession::State::Kind::ready)
        m_session->send(ClientFrame::snapshotRequest());
}

void WorkspaceDetail::openActions(QRect anchor) {
    QPointer<WorkspaceDetail> self(this);
    std::function<void()> report;
    if (m_slots.feedbackSheet)
        report = [self] {
            if (self)
                self->reportProblem();
        };
    auto* popover = new WorkspaceActionsMenu(
        commandTarget(), !sessionIsOver(),
        [self] {
            if (self)
                self->refreshViewport();
        },
        std::move(report), this, m_context.clock);
    popover->setObjectName(QStringLiteral("pageActions"));
    popover->popUpBelow(anchor);
}

void WorkspaceDetail::reportProblem() {
    if (m_feedbackSheet || !m_slots.feedbackSheet)
        return;
    QPointer<WorkspaceDetail> self(this);
    auto close = [self] {
        if (self && self->m_feedbackSheet)
            self->m_feedbackSheet->deleteLater();
    };
    QWidget* card = m_slots.feedbackSheet(m_workspace, close);
    if (!card)
        return;
    card->setMinimumSize(kFeedbackMinimum);
    m_feedbackSheet = new SheetHost(this, card, close);
}

void WorkspaceDetail::placeSlots() {
    const bool over = sessionIsOver();
    // The conversation stands in the terminal's place while it is chosen and live.
    const bool conversation = m_slots.conversationPane && !over && m_conversationVisible &&
                              m_workspace.cliAgent == QStringLiteral("claude-code");
    if (conversation && !m_conversation && m_live) {
        QPointer<WorkspaceDetail> self(this);
        const auto showTerminal = [self] {
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (!self)
                        return;
                    self->m_conversationVisible = false;
                    self->placeSlots();
                },
                Qt::QueuedConnection);
        };
        m_conversation = m_slots.conversationPane(m_workspace, *m_live, showTerminal);
        if (m_conversation)
            m_split->insertWidget(0, m_conversation);
    } else if (!conversation && m_conversation) {
        delete m_conversation.data();
    }
    m_pane->setVisible(!m_conversation);
    // The shell pane goes with its state when switched off; on again makes a new one.
    const bool shell = m_slots.shellPane && m_showingShell && !over;
    if (shell && !m_shell && m_live) {
        auto close = [self = QPointer(this)] {
            if (self)  // the page is the context: gone, nothing runs
                QTimer::singleShot(0, self, [self] { self->setShowingShell(false); });
        };
        m_shell = m_slots.shellPane(m_workspace, *m_live, close);
        if (m_shell) {
            m_shell->setMinimumHeight(kShellMinHeight);
            // Hidden until the split has measured its room: a pane that has no room would
            // otherwise start its shell for the moment it is on screen.
            m_shell->hide();
            m_split->addWidget(m_shell);
            m_shellWanted = kShellHeight;
        }
    } else if (!shell && m_shell) {
        delete m_shell.data();
    }
    const bool diff = m_slots.diffPanel && m_showingDiff && m_workspace.isGit;
    if (diff && !m_diff)
        fill(m_diffHolder, m_diff, m_slots.diffPanel(m_workspace, [self = QPointer(this)] {
            if (self)
                self->setShowingDiff(false);
        }));
    else if (!diff && m_diff)
        fill(m_diffHolder, m_diff, nullptr);
    m_diffHolder->setVisible(bool(m_diff));
    const bool files = m_slots.fileBrowser && m_showingFiles;
    if (files && !m_files)
        fill(m_filesHolder, m_files, m_slots.fileBrowser(m_workspace));
    else if (!files && m_files)
        fill(m_filesHolder, m_files, nullptr);
    m_filesHolder->setVisible(bool(m_files));
    for (const auto& [name, shown] : {std::pair{QStringLiteral("diff"), bool(m_diff)},
                                      std::pair{QStringLiteral("files"), bool(m_files)}}) {
        if (!shown)
            m_sideOrder.removeAll(name);
        else if (!m_sideOrder.contains(name))
            m_sideOrder << name;
    }
    refreshHeader();
    fitSidePanes();
    fitShellPane();
}

int WorkspaceDetail::mainMinimumHeight() const {
    namespace R = WorkspacePaneRoom;
    if (m_conversation)
        return R::kConversationMinimumHeight;
    const TerminalView* view = m_pane ? m_pane->terminalView() : nullptr;
    return R::terminalMinimumHeight(view ? view->cellSize().height() : 16,
                                    2 * TerminalView::kPadding);
}

void WorkspaceDetail::fitShellPane() {
    if (!m_pane)
        return;  // still being built
    // The main pane never takes less than it can be used in, so the split asks no more of the
    // page than that: the shell gives its room up before the window has to grow.
    const int mainMinimum = mainMinimumHeight();
    QWidget* main = m_conversation ? m_conversation.data() : m_pane;
    main->setMinimumHeight(mainMinimum);
    m_split->setMinimumHeight(mainMinimum);
    if (!m_shell || !m_split->isVisible() || m_split->height() <= 0)
        return;
    const int available = m_split->height() - m_split->handleWidth();
    const WorkspacePaneRoom::ShellFit fit =
        WorkspacePaneRoom::fitShell(available, mainMinimum, kShellMinHeight, m_shellWanted);
    if (!fit.open) {
        // No room for both: the shell steps aside, but the person's choice stands (its switch
        // stays on, and it is remembered) and the pane comes back when the window or the
        // bands give the room again. Closing the choice here made the switch look dead.
        m_shell->hide();
        return;
    }
    m_shell->show();
    QList<int> sizes;
    for (int i = 0; i < m_split->count(); ++i) {
        const QWidget* w = m_split->widget(i);
        sizes << (w == m_shell ? fit.height : w == main ? available - fit.height : 0);
    }
    if (sizes != m_split->sizes())
        m_split->setSizes(sizes);
}

void WorkspaceDetail::fitSidePanes() {
    namespace R = WorkspacePaneRoom;
    if (isVisible() && width() > 0) {
        std::vector<R::SidePane> opened;
        for (const QString& name : std::as_const(m_sideOrder)) {
            // A panel never gets less than its own content can be laid out in.
            const bool diff = name == QLatin1String("diff");
            const QWidget* content = diff ? m_diff.data() : m_files.data();
            const int preferred = diff ? kDiffWidth : kFilesWidth;
            // Its own least width: the one it set, else the one its layout asks for.
            const int own = !content                      ? 0
                            : content->minimumWidth() > 0 ? content->minimumWidth()
                                                          : content->minimumSizeHint().width();
            opened.push_back(
                {name, std::clamp(own, diff ? kDiffMinimumWidth : kFilesMinimumWidth, preferred),
                 preferred});
        }
        const TerminalView* view = m_pane->terminalView();
        const int main = m_conversation ? R::kConversationMinimum
                                        : R::terminalMinimum(view ? view->cellWidth() : 8,
                                                             2 * TerminalView::kPadding);
        const R::Fit fit = R::fit(width(), main, opened);
        for (qsizetype i = 0; i < fit.kept.size(); ++i)
            (fit.kept[i] == QLatin1String("diff") ? m_diffHolder : m_filesHolder)
                ->setFixedWidth(fit.widths[std::size_t(i)] + kRule);
        if (!fit.closed.isEmpty()) {
            m_showingDiff = m_showingDiff && !fit.closed.contains(QStringLiteral("diff"));
            m_showingFiles = m_showingFiles && !fit.closed.contains(QStringLiteral("files"));
            placeSlots();  // comes back here with the panes that fit
            return;
        }
    }
    // A choice the page could not honour (a diff of a folder without git) is kept as made.
    QStringList panes;
    for (const auto& [name, on] :
         {std::pair{QStringLiteral("diff"), m_showingDiff},
          std::pair{QStringLiteral("files"), m_showingFiles},
          std::pair{QStringLiteral("shell"), m_showingShell},
          std::pair{QStringLiteral("conversation"), m_conversationVisible}})
        if (on)
            panes << name;
    if (panes != WorkspacePaneRoom::recall(m_context.settings, m_workspace.id))
        WorkspacePaneRoom::remember(m_context.settings, m_workspace.id, panes);
}

void WorkspaceDetail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitSidePanes();
}

void WorkspaceDetail::refreshHeader() {
    WorkspaceHeader::State state;
    state.workspace = m_workspace;
    state.mapping = m_context.model.youAre(m_workspace.agentHostId);
    state.sessionIsOver = sessionIsOver();
    state.sessionBound = bool(m_session);
    state.features = {bool(m_slots.conversationPane), bool(m_slots.diffPanel),
                      bool(m_slots.fileBrowser), bool(m_slots.shellPane)};
    state.showingDiff = m_showingDiff;
    state.showingFiles = m_showingFiles;
    state.showingShell = m_showingShell;
    state.conversationVisible = bool(m_conversation);
    m_header->setState(state);
}

void WorkspaceDetail::refresh() {
    if (!m_session)
        return;
    const P::SessionView view = P::SessionView::of(*m_session);
    SessionControlsModel& controls = m_controls;
    const SessionContext context = SessionContext::of(m_workspace, m_context.model.hosts());
    const E2EGate* g = gate();
    if (P::sessionIsOver(view, m_workspace)) {
        const bool resumable =
            availability(SessionCommand::resume, context, m_context.clock.now()).isAvailable();
        m_ended->show(m_workspace, P::endedButtons(m_workspace, resumable),
                      [&controls, context](SessionCommand command) {
                          controls.request(command, context, Theme::current().isDark(),
                                           SessionCommandOrigin::pane);
                      });
        m_content->setCurrentWidget(m_ended);
    } else if (view.state.kind == WorkspaceSession::State::Kind::e2eBlocked) {
        // The gate's own block is the newer word (a verification that found no key...).
        m_blocked->show(g && g->block() ? *g->block() : view.state.block);
        m_content->setCurrentWidget(m_blocked);
    } else if (g && g->block() && !g->prompt()) {
        // A block that came after the session started (a declined question, a verification
        // that found the key changed or missing) stands in the terminal's place too.
        m_blocked->show(*g->block());
        m_content->setCurrentWidget(m_blocked);
    } else if (view.state.kind == WorkspaceSession::State::Kind::awaitingE2ETrust) {
        // The pane stays empty under the question.
        m_content->setCurrentWidget(m_trustWait);
    } else {
        m_content->setCurrentWidget(m_content->widget(0));
    }
    // The channel's banner comes first, over the terminal and over the ended panel alike
    // (the pane message already says a block), and one banner at most: where it shows, the
    // status banner does not.
    const std::optional<E2EBanner> e2e = g ? g->banner() : std::nullopt;
    m_e2eBanner->show(m_content->currentWidget() != m_blocked ? e2e : std::nullopt);
    placeTray();
    placeSlots();
    const std::optional<P::Banner> banner = e2e ? std::nullopt : P::banner(view, m_workspace);
    if (!banner) {
        m_banner->hide();
        return;
    }
    QPointer<WorkspaceSession> session = m_session;
    m_banner->show(*banner, [session, &controls, context](P::BannerAction action) {
        if (std::optional<SessionCommand> command = P::bannerCommand(action))
            controls.request(*command, context, Theme::current().isDark(),
                             SessionCommandOrigin::pane);
        else if (session)
            session->manualReconnect();
    });
}

void WorkspaceDetail::placeTray() {
    if (!m_tray)
        return;
    // Under the terminal while the column shows, so it never covers the prompt a path is
    // typed at; under whatever stands in the column's place otherwise (the reason the
    // encrypted channel is gone, the ended panel), so a row that failed meanwhile is read
    // where the person is.
    const bool inColumn = m_content->currentIndex() == 0;
    QVBoxLayout* dock = inColumn ? m_panes : m_trayDock;
    if (dock->indexOf(m_tray) >= 0)
        return;
    const bool shown = !m_tray->isHidden();
    m_panes->removeWidget(m_tray);
    m_trayDock->removeWidget(m_tray);
    m_tray->setParent(inColumn ? m_content->widget(0) : this);
    dock->addWidget(m_tray, 0, Qt::AlignRight);
    m_tray->setVisible(shown);
}

void WorkspaceDetail::followWorkspaces() {
    for (const Workspace& w : m_context.model.workspaces()) {
        if (w.id != m_workspace.id)
            continue;
        const bool wasOver = isTerminal(m_workspace.status);
        const bool over = isTerminal(w.status);
        m_workspace = w;
        if (m_shareControl && m_slots.followShareControl)
            m_slots.followShareControl(m_shareControl, w);
        const bool ended =
            m_session && m_session->state().kind == WorkspaceSession::State::Kind::sessionEnded;
        // A workspace that runs again (resumed or restarted in place) gets its terminal back.
        // One whose session ended (stopped, or over on its host) had its terminal ended by
        // the session store: no socket, nothing typed goes anywhere, the ended panel shows.
        if (m_session && wasOver && !over && ended)
            m_session->open(w);
        refresh();
        acknowledgeIfSeen();
        return;
    }
}

void WorkspaceDetail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    acknowledgeIfSeen();
}

void WorkspaceDetail::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        acknowledgeIfSeen();
}

void WorkspaceDetail::acknowledgeIfSeen() {
    // Asked again when the workspace, its attention flag or the window's activity changes;
    // a page in an inactive window asks nothing. The model sends only for a newer stamp.
    const bool active = isActiveWindow();
    const QString key = m_workspace.id + QLatin1Char('|') +
                        (m_workspace.needsAttention ? QLatin1Char('1') : QLatin1Char('0')) +
                        QLatin1Char('|') + (active ? QLatin1Char('1') : QLatin1Char('0'));
    if (key == m_attentionKey)
        return;
    m_attentionKey = key;
    if (active)
        detach(m_controls.acknowledgeOnOpen(m_workspace), "acknowledge attention");
}

void WorkspaceDetail::followTheme() {
    m_pane->setPalette(Theme::current().palette());
}

void WorkspaceDetail::followUser() {
    m_pane->setPinnedTheme(m_context.model.pinnedTerminalTheme());
}

void WorkspaceDetail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), currentPalette().bgSoft);
    AtmosphereGlow::paint(p, rect(), Theme::current().isDark());
}

}  // namespace varnu
