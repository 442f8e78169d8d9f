/*
 * Ties a workspace's shell session to its widgets: a header, a banner and a stacked body that
 * holds an empty page, a notice or the terminal. Showing the pane finds or makes the session and
 * opens it; hiding it deletes the terminal view and tears the session down. Session, model, theme
 * and size changes lead to refresh(), which reads the session into a value, asks
 * ShellPanePresentation what to show and writes that into the widgets. Clicks go the other way,
 * through run(), to the session or to the restart question.
 */
#include "features/plain_shell/ui/ShellPane.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "attach/ShellSession.h"
#include "attach/ui/AppVisibilityWatch.h"
#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/IconButton.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SheetHost.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "e2e/E2EGate.h"
#include "e2e/ui/E2ETrustSheet.h"
#include "features/plain_shell/ShellPanePresentation.h"
#include "features/plain_shell/ui/ShellBanner.h"
#include "features/plain_shell/ui/ShellHealthDot.h"
#include "features/plain_shell/ui/ShellNotice.h"
#include "features/plain_shell/ui/ShellTerminal.h"
#include "state/AppModel.h"
#include "state/WorkspaceLive.h"

namespace varnu {

namespace P = ShellPanePresentation;

namespace {
constexpr int kHeaderHeight = 36;
constexpr int kShellPaneRule = 1;
constexpr int kPathSlack = 4;
// The restart question.
constexpr int kSheetWidth = 420;
constexpr int kShellHeaderButtonSide = 24;
constexpr qreal kShellHeaderSymbolPoints = 12;

IconButton* shellHeaderButton(const QString& symbol, const QString& help, QWidget* parent) {
    return new IconButton(symbol, kShellHeaderSymbolPoints, Role::TextDim, help,
                          QSize(kShellHeaderButtonSide, kShellHeaderButtonSide),
                          IconButton::Wash::rounded, parent);
}

// The header's start button: plain text, no bezel.
class TextButton final : public QPushButton {
public:
    explicit TextButton(QWidget* parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("shellStartButton"));
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text()) + 2 * Spacing::xs, m.height() + Spacing::xs};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& pal = currentPalette();
        p.setFont(font());
        // Disabled is tested first, so a disabled button does not light up under the pointer.
        p.setPen(!isEnabled() ? pal.textFaint : underMouse() ? pal.text : pal.textMid);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The card that asks before the running shell is replaced.
class RestartCard final : public QWidget {
public:
    // The card does not close itself: both callbacks come from the pane, and they take the sheet
    // down.
    RestartCard(const Workspace& workspace, std::function<void()> onRestart,
                std::function<void()> onCancel)
        : m_onCancel(std::move(onCancel)) {
        setObjectName(QStringLiteral("shellRestartSheet"));
        setFixedWidth(kSheetWidth);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(Spacing::section, Spacing::section, Spacing::section,
                                   Spacing::section);
        column->setSpacing(Spacing::l);
        auto* title = new ThemedLabel(P::restartTitle(workspace),
                                      VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::title),
                                      Role::Text, this);
        title->setObjectName(QStringLiteral("shellRestartTitle"));
        title->setWordWrap(true);
        column->addWidget(title);
        for (const QString& line : P::restartMessage()) {
            auto* text =
                new ThemedLabel(line, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                                Role::TextMid, this);
            text->setWordWrap(true);
            column->addWidget(text);
        }
        column->addSpacing(Spacing::xxl);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel =
            new SheetButton(QStringLiteral("Cancel"), SheetButton::Kind::secondary, this);
        cancel->setObjectName(QStringLiteral("shellRestartCancel"));
        auto* restart =
            new SheetButton(QStringLiteral("Restart shell"), SheetButton::Kind::destructive, this);
        restart->setObjectName(QStringLiteral("shellRestartConfirm"));
        buttons->addWidget(cancel);
        buttons->addWidget(restart);
        column->addLayout(buttons);
        // Cancel goes through the stored callback because Escape uses the same one; the restart
        // callback has a single user and moves into its connection.
        connect(cancel, &QAbstractButton::clicked, this, [this] { m_onCancel(); });
        connect(restart, &QAbstractButton::clicked, this, std::move(onRestart));
        followTheme(this);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Escape is handled here and not passed on to the base class, so it means the same as
        // Cancel.
        if (event->key() == Qt::Key_Escape) {
            m_onCancel();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentPalette().bgElev);
        p.drawRoundedRect(QRectF(rect()), SheetHost::kCardRadius, SheetHost::kCardRadius);
    }

private:
    std::function<void()> m_onCancel;
};

}  // namespace

// Builds the widgets but no session: that waits for start(), which the first showing calls. The
// refresh at the end therefore fills the header and body for a pane without a session.
ShellPane::ShellPane(AppModel& model, Clock& clock, MakeSession makeSession,
                     const Workspace& workspace, WorkspaceLive& live, std::function<void()> onClose,
                     bool takesFocusWhenShown, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_clock(clock),
      m_makeSession(std::move(makeSession)),
      m_workspace(workspace),
      m_live(&live),
      m_onClose(std::move(onClose)),
      m_takesFocus(takesFocusWhenShown) {
    setObjectName(QStringLiteral("shellPane"));
    setAccessibleName(QStringLiteral("Shell"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("shellHeader"));
    // The header is 36 + 1 = 37 high. The row's bottom margin keeps its widgets out of the last
    // pixel, where the pane's own paintEvent draws the rule.
    header->setFixedHeight(kHeaderHeight + kShellPaneRule);
    auto* row = new QHBoxLayout(header);
    m_headerRow = row;
    row->setContentsMargins(Spacing::xl, 0, Spacing::xl, kShellPaneRule);
    row->setSpacing(Spacing::m);
    m_title = new ThemedLabel(QStringLiteral("Shell"),
                              VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body),
                              Role::Text, header);
    m_title->setObjectName(QStringLiteral("shellTitle"));
    m_path = new ElidedLabel(VarnuFont::monospace(TypeScale::caption), Role::TextDim, Qt::ElideLeft,
                             header);
    m_path->setObjectName(QStringLiteral("shellPath"));
    m_host = new ElidedLabel(VarnuFont::monospace(TypeScale::caption), Role::TextFaint,
                             Qt::ElideRight, header);
    m_host->setObjectName(QStringLiteral("shellHost"));
    m_identity =
        new ThemedLabel(QString(), VarnuFont::monospace(TypeScale::caption), Role::TextDim, header);
    m_identity->setObjectName(QStringLiteral("shellIdentity"));
    m_dot = new ShellHealthDot(header);
    m_start = new TextButton(header);
    m_reconnect =
        shellHeaderButton(QStringLiteral("arrow.clockwise"),
                          QStringLiteral("Re-attach to the shell that is already running"), header);
    m_reconnect->setObjectName(QStringLiteral("shellReconnectButton"));
    row->addWidget(m_title);
    // The path gives way first (it loses its head), then the host (its tail); the spacer
    // takes what is left.
    m_path->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_host->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_path);
    row->addWidget(m_host);
    row->addSpacing(Spacing::m);
    row->addStretch(1);
    row->addWidget(m_identity);
    row->addWidget(m_dot);
    row->addWidget(m_start);
    row->addWidget(m_reconnect);
    // A pane made without a close handler gets no close button, so the click below can call the
    // handler unchecked.
    if (m_onClose) {
        auto* close = shellHeaderButton(QStringLiteral("xmark"),
                                        QStringLiteral("Close the shell pane"), header);
        close->setObjectName(QStringLiteral("shellCloseButton"));
        connect(close, &QAbstractButton::clicked, this, [this] { m_onClose(); });
        row->addWidget(close);
    }
    stack->addWidget(header);

    m_banner = new ShellBanner(this);
    m_banner->hide();
    stack->addWidget(m_banner);
    m_body = new QStackedWidget(this);
    m_empty = new QWidget(m_body);
    m_notice = new ShellNotice(m_body);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_notice);
    stack->addWidget(m_body, 1);

    // The action is worked out at the click from the session's present state, not remembered from
    // the last refresh, so the button starts a shell or asks about a restart according to what
    // holds now.
    connect(m_start, &QPushButton::clicked, this, [this] {
        run(int(P::header(m_workspace, host(),
                          m_session ? std::optional(ShellView::of(*m_session)) : std::nullopt)
                    .startAction));
    });
    connect(m_reconnect, &QAbstractButton::clicked, this,
            [this] { run(int(ShellPaneAction::reconnect)); });
    m_notice->setOnPrimary([this] { run(int(ShellPaneAction::spawn)); });
    m_trust = new E2ETrustSheet(this, this);
    connect(&m_model, &AppModel::workspacesChanged, this, &ShellPane::followModel);
    connect(&m_model, &AppModel::hostsChanged, this, &ShellPane::refresh);
    connect(&m_model, &AppModel::meChanged, this, &ShellPane::refresh);
    // A theme change needs more than a repaint here, because refresh() is what hands the new
    // palette to the terminal.
    connect(&Theme::notifier(), &Theme::changed, this, &ShellPane::refresh);
    // Reports that arrive before there is a session are dropped; start() passes the present value
    // on once the session is open.
    m_visibility = new AppVisibilityWatch(this, [this](bool visible) {
        if (m_session)
            m_session->appVisibilityChanged(visible);
    });
    followTheme(this);
    refresh();
}

ShellPane::~ShellPane() {
    delete m_visibility;  // the window may still report its hiding while the pane goes
    SheetHost::takeDown(m_restart);
    // The member is cleared before the delete runs, so whatever the view's destruction sets off
    // finds no terminal instead of a half-destroyed one. The view goes before the session it was
    // built on is torn down.
    delete std::exchange(m_terminal, nullptr);
    if (m_session)
        m_session->teardown();
}

QWidget* ShellPane::restartSheet() const {
    return m_restart ? m_restart->card() : nullptr;
}

std::optional<AgentHost> ShellPane::host() const {
    // A host the model does not list gives nullopt, which the presentation functions accept as a
    // host that is not known.
    for (const AgentHost& h : m_model.hosts())
        if (h.id == m_workspace.agentHostId)
            return h;
    return std::nullopt;
}

// Runs at each showing of the pane. The first time it takes the session already held in the
// workspace's live state, or makes one and stores it there; later showings reuse it and only bring
// it up to date and open it. Without a session or a way to make one, the pane stays as it is.
void ShellPane::start() {
    if (!m_live)
        return;
    if (!m_session) {
        m_session = m_live->shell().find<ShellSession>();
        if (!m_session && m_makeSession)
            m_session = &m_live->shell().fill(m_makeSession(m_workspace));
        if (!m_session)
            return;
        // Connected inside this block, which is passed only once a session is found, so repeated
        // showings do not add further connections and each change causes one refresh.
        connect(m_session, &ShellSession::changed, this, &ShellPane::refresh);
        m_trust->setGate(m_session->encryption().gate());
    }
    // Handed over before opening, so the session opens with the newest record. followModel passes
    // a record on only when its status changed, so other changes reach the session here.
    m_session->setWorkspace(m_workspace);
    m_session->open();
    m_session->appVisibilityChanged(m_visibility->visible());
    refresh();
}

void ShellPane::followModel() {
    for (const Workspace& w : m_model.workspaces()) {
        if (w.id != m_workspace.id)
            continue;
        // Compared before the record is overwritten; afterwards the two would always be equal.
        const bool statusChanged = w.status != m_workspace.status;
        m_workspace = w;
        // The session reads the newest record from here on; nothing is reopened.
        if (statusChanged && m_session)
            m_session->setWorkspace(w);
        break;
    }
    // Also reached when the workspace is no longer in the list; the pane then goes on showing the
    // last record it had.
    refresh();
}

// The one way from the pane's buttons to the session. It does nothing before there is a session,
// so a click on a pane that was never started is harmless.
void ShellPane::run(int action) {
    if (!m_session)
        return;
    switch (ShellPaneAction(action)) {
        case ShellPaneAction::spawn:
            m_session->spawnShell();
            break;
        // Only asks; the shell is replaced when the card's restart button calls spawnShell.
        case ShellPaneAction::confirmRestart:
            confirmRestart();
            break;
        case ShellPaneAction::reconnect:
            m_session->manualReconnect();
            break;
    }
}

void ShellPane::confirmRestart() {
    // One question at a time: a further request while the sheet is up is ignored.
    if (m_restart)
        return;
    // The callbacks are held by the card and the sheet, so they check that the pane still exists
    // instead of relying on it.
    QPointer<ShellPane> self(this);
    auto dismiss = [self] {
        if (self)
            SheetHost::takeDown(self->m_restart);
    };
    auto* card = new RestartCard(
        m_workspace,
        [self, dismiss] {
            // The pane and its session are checked at the click, not when the question was opened.
            if (self && self->m_session)
                self->m_session->spawnShell();
            dismiss();
        },
        dismiss);
    // The same dismiss serves the card's Cancel and Escape and is also given to the sheet itself,
    // so these ways out all end in one place.
    m_restart = new SheetHost(this, card, dismiss);
}

// Rewrites the whole pane from the present state and keeps no record of what changed, so it can be
// called at any time and as often as needed. The session is read once into a value, and header,
// banner and body are all derived from that same value.
void ShellPane::refresh() {
    const std::optional<ShellView> view =
        m_session ? std::optional(ShellView::of(*m_session)) : std::nullopt;
    const std::optional<AgentHost> h = host();
    const ShellHeaderModel header = P::header(m_workspace, h, view);
    m_title->setToolTip(header.titleTip);
    m_path->setVisible(header.path.has_value());
    m_path->setFullText(header.path.value_or(QString()));
    m_path->setToolTip(header.path.value_or(QString()));
    m_host->setFullText(header.host);
    m_identity->setVisible(header.identity.has_value());
    m_identity->setText(header.identity.value_or(QString()));
    m_identity->setToolTip(header.identityTip);
    m_dot->setHealth(header.health);
    m_start->setText(header.startLabel);
    m_start->setToolTip(header.startTip);
    m_start->setAccessibleName(header.startLabel);
    m_start->setEnabled(header.startEnabled);
    m_start->updateGeometry();
    m_reconnect->setEnabled(header.reconnectEnabled);
    // Whole while it fits in a third of the pane and beside the rest of the header; longer
    // paths lose their head. A least width the row cannot give would push the path's text
    // over the host's.
    const int pathWidth = QFontMetrics(m_path->font()).horizontalAdvance(m_path->fullText());
    // The least of three limits, never below zero. With a text 350 wide in a pane of 900 and room
    // for 400, it is min(354, 300, 400) = 300; if the room is -20, it is 0. This comes after the
    // other header texts are set, because pathRoom measures their size hints.
    m_path->setMinimumWidth(
        std::max(0, std::min({pathWidth + kPathSlack, width() / 3, pathRoom()})));
    m_path->updateGeometry();

    if (const auto b = P::banner(m_workspace, h, view)) {
        std::vector<ShellBanner::Button> buttons;
        // The model names actions only as values; here each becomes a call to run(), the same way
        // the header's buttons take.
        for (const auto& [title, action] : b->actions)
            buttons.push_back({title, [this, a = int(action)] { run(a); }});
        m_banner->setContent(b->headline, b->detail, b->isWaiting, std::move(buttons));
        m_banner->show();
    } else {
        m_banner->hide();
    }

    const ShellContentModel content = P::content(m_workspace, view);
    switch (content.kind) {
        case ShellContentModel::Kind::empty:
            m_body->setCurrentWidget(m_empty);
            break;
        case ShellContentModel::Kind::notice:
            m_notice->setContent(content.symbol, content.title, content.message, content.primary,
                                 content.busy);
            m_body->setCurrentWidget(m_notice);
            break;
        case ShellContentModel::Kind::terminal:
            // The view is made on the first refresh that needs it, and only while the pane is on
            // screen. Otherwise the body keeps its current page until a showing refreshes it
            // again.
            if (!m_terminal && m_session && m_onScreen) {
                m_terminal =
                    new ShellTerminal(m_session, currentPalette(), m_takesFocus, m_clock, m_body);
                m_body->addWidget(m_terminal);
            }
            if (m_terminal) {
                // Repeated at each refresh, not only on creation, so an existing view follows
                // changes of the pinned theme and the palette.
                m_terminal->setPinnedTheme(m_model.pinnedTerminalTheme());
                m_terminal->setPagePalette(currentPalette());
                m_body->setCurrentWidget(m_terminal);
            }
            break;
    }
    update();
}

// Reckons one gap for each shown widget, the path's included, but leaves out the path's own width.
// In a pane of 600 with 340 used by margins and other widgets, and six widgets shown 8 apart, the
// room is 600 - 340 - 48 = 212. The result can be negative in a narrow pane, which refresh() cuts
// to zero.
int ShellPane::pathRoom() const {
    // The header's width less what its other texts and controls ask for, with the gaps.
    const QMargins margins = m_headerRow->contentsMargins();
    int used = margins.left() + margins.right() + Spacing::m;
    int shown = 0;
    for (int i = 0; i < m_headerRow->count(); ++i) {
        const QWidget* w = m_headerRow->itemAt(i)->widget();
        // Spacers have no widget and are skipped. isHidden is true for widgets hidden on purpose,
        // such as an absent identity, but not for those merely waiting for the pane to be shown,
        // so the sum also holds before the first showing.
        if (!w || w->isHidden())
            continue;
        ++shown;
        if (w != m_path)
            used += w->sizeHint().width();
    }
    return width() - used - m_headerRow->spacing() * shown;
}

void ShellPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The path's least width depends on the pane's width, so it has to be worked out anew at each
    // size.
    refresh();
}

void ShellPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette& pal = currentPalette();
    p.fillRect(rect(), pal.bgSoft);
    p.fillRect(QRect(0, kHeaderHeight, width(), kShellPaneRule), pal.bgLine);
}

void ShellPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;  // the window came back (restored, uncovered): the pane never left
    // Set before start(), whose refresh makes a terminal only when this flag is on. The watch is
    // pointed at the window first as well, since start() passes its visibility on to the session.
    m_onScreen = true;
    m_visibility->watchWindow();
    start();
}

void ShellPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;  // the window went (minimised): visibility says so, the pane stays
    // Off screen the pane shows nothing: the terminal view goes now (its next one comes with
    // the next showing), so the teardown's new terminal is not drawn by a view on its way out.
    m_onScreen = false;
    delete std::exchange(m_terminal, nullptr);
    // The pane keeps its pointer to the session, so the next showing opens this same one again
    // without looking it up.
    if (m_session)
        m_session->teardown();
}

}  // namespace varnu
