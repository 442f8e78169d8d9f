#include "features/workspace/ui/WorkspaceHeader.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <algorithm>
#include <array>
#include <utility>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/AgentMark.h"
#include "design/ui/BareBox.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/workspace/WorkspaceRename.h"
#include "features/workspace/ui/WorkspaceTitle.h"
#include "platform/Clock.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace H = WorkspaceHeaderPresentation;

namespace {
constexpr qreal kAgentMarkSize = 16;
constexpr qreal kLockPoints = 9;
constexpr int kChipPadX = 7;
constexpr qreal kIdentityGlyphPoints = 10;
constexpr int kDividerWidth = 1;
constexpr int kDividerHeight = 16;
constexpr int kDividerPadX = 3;
constexpr int kTabPadY = 5;
constexpr int kUnderline = 2;
constexpr qreal kButtonSymbolPoints = 13;
// A header text narrower than this shows too little of itself to be worth its place.
constexpr int kHeaderTextLeast = 48;

// The branch in a quiet rounded chip, cut at its end when the header is short of room.
class BranchChip final : public QWidget {
public:
    explicit BranchChip(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("branchChip"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kChipPadX, Spacing::xxs, kChipPadX, Spacing::xxs);
        m_text = new ElidedLabel(VarnuFont::monospace(TypeScale::caption), Role::TextMid,
                                 Qt::ElideRight, this);
        m_text->setObjectName(QStringLiteral("branchName"));
        m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        row->addWidget(m_text);
        followTheme(this);
    }
    void setBranch(const QString& branch) {
        m_text->setFullText(branch);
        setAccessibleName(branch);
    }
    QString text() const { return m_text->fullText(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = currentPalette();
        p.setPen(QPen(palette.border, 1));
        p.setBrush(palette.bgQuiet);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control,
                          Radius::control);
    }

private:
    ElidedLabel* m_text;
};

// The person glyph and the user name, in one colour.
class IdentityChipView final : public QWidget {
public:
    explicit IdentityChipView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("identityChip"));
        auto* row = BareBox::rowOf(this, Spacing::xxs);
        m_glyph =
            new SymbolView(QStringLiteral("person"), kIdentityGlyphPoints, Role::TextDim, this);
        m_label = new ElidedLabel(VarnuFont::monospace(TypeScale::caption), Role::TextDim,
                                  Qt::ElideRight, this);
        m_label->setObjectName(QStringLiteral("identityLabel"));
        m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        row->addWidget(m_glyph);
        row->addWidget(m_label);
    }
    void setChip(const H::IdentityChip& chip) {
        m_label->setFullText(chip.label);
        m_label->setRole(chip.tone);
        m_glyph->setRole(chip.tone);
        setToolTip(PlainToolTip::of(chip.help));
        setAccessibleName(chip.label);
        setAccessibleDescription(chip.help);
    }

private:
    SymbolView* m_glyph;
    ElidedLabel* m_label;
};

// A pane switch: its title, underlined in the accent colour while its pane shows.
class PaneTab final : public QAbstractButton {
public:
    PaneTab(const QString& title, const char* name, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QString::fromLatin1(name));
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
        // A switch is never cut: the texts beside it give way instead.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        followTheme(this);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2 * Spacing::m,
                metrics.height() + 2 * kTabPadY};
    }

protected:
    // A click asks the page; the switch shows the page's answer (setState), not its own.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& palette = currentPalette();
        p.setFont(font());
        p.setPen(isChecked() ? palette.text : palette.textMid);
        p.drawText(rect(), Qt::AlignCenter, text());
        if (isChecked())
            p.fillRect(
                QRect(Spacing::xs, height() - kUnderline, width() - 2 * Spacing::xs, kUnderline),
                palette.accent);
    }
};

// A platform button that shows one symbol in the text colour.
class SymbolPushButton final : public QPushButton {
public:
    SymbolPushButton(const QString& symbol, const QString& help, const char* name, QWidget* parent)
        : QPushButton(parent), m_symbol(symbol) {
        setObjectName(QString::fromLatin1(name));
        setToolTip(PlainToolTip::of(help));
        setAccessibleName(help);
        tint();
        followTheme(this, [this] { tint(); });
    }

private:
    void tint() {
        const qreal side = Symbols::boxSide(kButtonSymbolPoints);
        setIcon(QIcon(Symbols::pixmap(m_symbol, currentPalette().text, kButtonSymbolPoints,
                                      devicePixelRatioF())));
        setIconSize(QSize(int(side), int(side)));
    }
    QString m_symbol;
};

// The thin upright rule between the quick actions and the pane switches.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedSize(kDividerWidth + 2 * kDividerPadX, kDividerHeight);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(kDividerPadX, 0, kDividerWidth, height()), currentPalette().bgLine);
    }
};
}  // namespace

WorkspaceHeader::WorkspaceHeader(WorkspaceRename& rename, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_rename(rename), m_clock(clock) {
    setObjectName(QStringLiteral("workspaceHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m);
    row->setSpacing(Spacing::m);

    m_mark = new AgentMark(QStringLiteral("stub"), kAgentMarkSize, this);
    m_title = new WorkspaceTitle(rename, this);
    m_status = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                               Role::TextDim, this);
    m_status->setObjectName(QStringLiteral("workspaceStatus"));
    m_lock = new SymbolView(QStringLiteral("lock.fill"), kLockPoints, Role::TextFaint, this);
    m_lock->setObjectName(QStringLiteral("zeroKnowledgeMark"));
    m_lock->setToolTip(PlainToolTip::of(H::kLockHelp));
    m_lock->setAccessibleName(H::kLockHelp);
    m_branch = new BranchChip(this);
    m_host = new ElidedLabel(VarnuFont::monospace(TypeScale::caption), Role::TextDim,
                             Qt::ElideRight, this);
    m_host->setObjectName(QStringLiteral("workspaceHost"));
    m_host->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_identity = new IdentityChipView(this);
    m_refresh = new SymbolPushButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                     H::kRefreshHelp, "refreshViewport", this);
    m_divider = new Divider(this);
    m_terminalTab = new PaneTab(QStringLiteral("Terminal"), "tab.terminal", this);
    m_terminalTab->setToolTip(PlainToolTip::of(H::kTerminalHelp));
    m_conversationTab = new PaneTab(QStringLiteral("Conversation"), "tab.conversation", this);
    m_conversationTab->setToolTip(PlainToolTip::of(H::kConversationHelp));
    m_diffTab = new PaneTab(QStringLiteral("Diff"), "tab.diff", this);
    m_filesTab = new PaneTab(QStringLiteral("Files"), "tab.files", this);
    m_shellTab = new PaneTab(QStringLiteral("Shell"), "tab.shell", this);
    m_shellTab->setToolTip(PlainToolTip::of(H::kShellHelp));
    m_actions =
        new SymbolPushButton(QStringLiteral("ellipsis"), H::kActionsHelp, "workspaceActions", this);

    for (QWidget* item : {static_cast<QWidget*>(m_mark), static_cast<QWidget*>(m_title),
                          static_cast<QWidget*>(m_status), m_lock, static_cast<QWidget*>(m_branch)})
        row->addWidget(item, 0, Qt::AlignVCenter);
    row->addStretch(1);
    for (QWidget* item :
         {static_cast<QWidget*>(m_host), m_identity, static_cast<QWidget*>(m_refresh), m_divider,
          static_cast<QWidget*>(m_terminalTab), static_cast<QWidget*>(m_conversationTab),
          static_cast<QWidget*>(m_diffTab), static_cast<QWidget*>(m_filesTab),
          static_cast<QWidget*>(m_shellTab), static_cast<QWidget*>(m_actions)})
        row->addWidget(item, 0, Qt::AlignVCenter);

    // The Diff switch alone has keys, and only while it is there.
    auto* diffKeys = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), m_diffTab);
    diffKeys->setContext(Qt::WindowShortcut);
    connect(diffKeys, &QShortcut::activated, this, &WorkspaceHeader::diffToggled);

    connect(m_refresh, &QAbstractButton::clicked, this, &WorkspaceHeader::refreshRequested);
    connect(m_actions, &QAbstractButton::clicked, this, [this] {
        Q_EMIT actionsRequested(QRect(m_actions->mapToGlobal(QPoint(0, 0)), m_actions->size()));
    });
    // The switches show the page's flags; a click asks the page, which answers with setState().
    // Assistive technology toggles the box itself instead of clicking it: that asks the page
    // the same way, and the box keeps showing the page's answer.
    auto askOnly = [this](QAbstractButton* tab, void (WorkspaceHeader::*signal)()) {
        connect(tab, &QAbstractButton::clicked, this, [this, signal] { Q_EMIT(this->*signal)(); });
        connect(tab, &QAbstractButton::toggled, this, [this, tab, signal] {
            {
                const QSignalBlocker quiet(tab);
                tab->setChecked(!tab->isChecked());
            }
            Q_EMIT(this->*signal)();
        });
    };
    askOnly(m_terminalTab, &WorkspaceHeader::terminalChosen);
    askOnly(m_conversationTab, &WorkspaceHeader::conversationChosen);
    askOnly(m_diffTab, &WorkspaceHeader::diffToggled);
    askOnly(m_filesTab, &WorkspaceHeader::filesToggled);
    askOnly(m_shellTab, &WorkspaceHeader::shellToggled);
    connect(&rename, &WorkspaceRename::changed, this, &WorkspaceHeader::syncStatus);
    setState(m_state);
}

void WorkspaceHeader::setAttachControl(QWidget* control) {
    delete std::exchange(m_attach, control);
    placeQuickActions();
}

void WorkspaceHeader::setShareControl(QWidget* control) {
    delete std::exchange(m_share, control);
    placeQuickActions();
}

void WorkspaceHeader::placeQuickActions() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    int at = row->indexOf(m_refresh) + 1;
    for (QWidget* control : {m_attach, m_share}) {
        if (!control)
            continue;
        row->removeWidget(control);
        control->setParent(this);
        // A control is never cut: the texts give way instead.
        control->setSizePolicy(QSizePolicy::Fixed, control->sizePolicy().verticalPolicy());
        row->insertWidget(at++, control, 0, Qt::AlignVCenter);
    }
    fitTexts();
}

void WorkspaceHeader::setState(const State& state) {
    m_state = state;
    const Workspace& w = state.workspace;
    m_mark->setAgent(w.cliAgent);
    m_title->setWorkspace(w);
    const H::Items items = H::items(w, state.sessionIsOver, state.sessionBound, state.features);
    m_lock->setVisible(items.lock);
    m_branchWanted = items.branchChip;
    if (items.branchChip) {
        static_cast<BranchChip*>(m_branch)->setBranch(*w.branch);
        m_branch->setToolTip(PlainToolTip::of(*w.branch));
    }
    m_host->setFullText(w.agentHostHostname);
    static_cast<IdentityChipView*>(m_identity)->setChip(H::identityChip(state.mapping, w));
    m_refresh->setVisible(items.refresh);
    // The page's answer, shown without asking it again.
    const QSignalBlocker quietTerminal(m_terminalTab), quietConversation(m_conversationTab),
        quietDiff(m_diffTab), quietFiles(m_filesTab), quietShell(m_shellTab);
    m_terminalTab->setVisible(items.conversationTabs);
    m_conversationTab->setVisible(items.conversationTabs);
    m_terminalTab->setChecked(!state.conversationVisible);
    m_conversationTab->setChecked(state.conversationVisible);
    m_diffTab->setVisible(items.diffTab);
    m_diffTab->setChecked(state.showingDiff);
    m_diffTab->setToolTip(PlainToolTip::of(H::diffHelp(state.showingDiff)));
    m_filesTab->setVisible(items.filesTab);
    m_filesTab->setChecked(state.showingFiles);
    m_filesTab->setToolTip(PlainToolTip::of(H::filesHelp(state.showingFiles)));
    m_shellTab->setVisible(items.shellTab);
    m_shellTab->setChecked(state.showingShell);
    // The rule only separates something from the switches and the actions button.
    m_divider->setVisible(true);
    syncStatus();
}

void WorkspaceHeader::syncStatus() {
    // A failed rename says so where the status word stands, until it is cleared.
    if (const std::optional<QString>& error = m_rename.error()) {
        m_status->setText(*error);
        m_status->setRole(Role::Danger);
        m_status->setToolTip(PlainToolTip::of(*error));
        // As much of it as the row has room for; the tooltip holds all of it.
        m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_status->setMinimumWidth(0);
    } else {
        const H::Text label = H::statusLabel(m_state.workspace, m_clock.now());
        m_status->setText(label.text);
        m_status->setRole(label.tone);
        m_status->setToolTip({});
        m_status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    m_status->setAccessibleName(m_status->text());
    fitTexts();
}

void WorkspaceHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTexts();
}

void WorkspaceHeader::fitTexts() {
    // The controls keep their size; the texts share what is left by rank: the name first,
    // then the status word, the identity, the host and the branch. A text that cannot show
    // a useful part of itself gives its place up whole (its gap too) rather than stand there
    // as an ellipsis, so the name is cut only when everything below it has gone.
    struct Text {
        QWidget* widget;
        bool wanted;
        int least;  // the narrowest it is worth showing at
    };
    const auto least = [](QWidget* w, int useful) {
        return std::min(w->sizeHint().width(), useful);
    };
    const bool renameError = m_rename.error().has_value();
    const std::array<Text, 5> ranked{{
        {m_title, true, std::max(0, m_title->minimumSizeHint().width())},
        // The status word is never cut; a rename error shows as much as fits.
        {m_status, true,
         renameError ? least(m_status, kHeaderTextLeast) : m_status->sizeHint().width()},
        {m_identity, true, least(m_identity, kHeaderTextLeast)},
        {m_host, !m_host->fullText().isEmpty(), least(m_host, kHeaderTextLeast)},
        {m_branch, m_branchWanted, least(m_branch, kHeaderTextLeast)},
    }};
    auto* row = static_cast<QHBoxLayout*>(layout());
    const auto ranks = [&](const QWidget* w) {
        return std::any_of(ranked.begin(), ranked.end(),
                           [w](const Text& t) { return t.widget == w; });
    };
    // What the row takes without the texts: its margins, the controls and their gaps.
    const QMargins margins = row->contentsMargins();
    int controls = 0, items = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        QWidget* w = item->widget();
        if (!w || w->isHidden() || ranks(w))
            continue;
        // As the layout sees it: a control may ask for more than its hint (its minimum).
        controls += item->sizeHint().width();
        ++items;
    }
    int room = width() - margins.left() - margins.right() - controls -
               std::max(0, items - 1) * row->spacing();
    for (const Text& text : ranked) {
        QWidget* w = text.widget;
        const bool first = w == m_title;
        const int cost = text.least + row->spacing();
        const bool shown = text.wanted && (first || room >= cost);
        w->setVisible(shown);
        if (!shown)
            continue;
        const int given = std::clamp(room - row->spacing(), text.least, w->sizeHint().width());
        w->setMaximumWidth(given);
        room -= given + row->spacing();
    }
}

}  // namespace varnu
