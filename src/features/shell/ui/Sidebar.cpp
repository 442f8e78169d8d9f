#include "features/shell/ui/Sidebar.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "design/Marks.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "features/shell/WorkspaceRowModel.h"
#include "features/shell/ui/AttentionPulse.h"
#include "features/shell/ui/SidebarTabs.h"
#include "features/shell/ui/SymbolButton.h"
#include "platform/Cancellation.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {

constexpr int kHeaderSide = 10;
constexpr int kHeaderTop = 14;
constexpr int kHeaderBottom = 10;
constexpr int kMarkSize = 28;
constexpr int kNavRowHeight = 30;
constexpr int kFooterHeight = 32;
constexpr int kFilterHeight = 26;
constexpr int kPopoverWidth = 260;
constexpr int kDotSide = 5;

// A painted label that takes its colour from a palette role at paint time.
class RoleLabel : public QLabel {
public:
    RoleLabel(Role role, QFont font, QWidget* parent) : QLabel(parent), role_(role) {
        setFont(font);
        setTextFormat(Qt::PlainText);
        applyTheme();
        connect(&Theme::current(), &Theme::changed, this, [this] { applyTheme(); });
    }

private:
    void applyTheme() {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Theme::current().palette().color(role_));
        setPalette(pal);
    }

    Role role_;
};

class AttentionDot : public QWidget {
public:
    AttentionDot(const QString& help, QWidget* parent) : QWidget(parent) {
        setFixedSize(kDotSide + 4, kDotSide + 4);
        setToolTip(help);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::current().palette().warning);
        p.setOpacity(AttentionPulse::shared().opacity());
        p.drawEllipse(QRectF(2, 2, kDotSide, kDotSide));
    }
    void showEvent(QShowEvent*) override { AttentionPulse::shared().setPulsing(this, true); }
    void hideEvent(QHideEvent*) override { AttentionPulse::shared().setPulsing(this, false); }
};

// The brand button: the product mark and the word "Varnu"; opens the dashboard.
class BrandButton : public QAbstractButton {
public:
    explicit BrandButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("brand"));
        setToolTip(QStringLiteral("Dashboard"));
        setAccessibleName(QStringLiteral("Varnu home"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(110, kMarkSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = Theme::current().palette();
        VarnuMarkPainter::paint(p, QRectF(0, 0, kMarkSize, kMarkSize), true, palette);
        QFont word = VarnuFont::font(VarnuFont::Face::SemiBold, 15);
        word.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
        p.setFont(word);
        p.setPen(palette.text);
        p.drawText(QRectF(kMarkSize + 9, 0, width() - kMarkSize - 9, kMarkSize),
                   Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Varnu"));
    }
};

}  // namespace

// The sidebar's navigation row: icon, title and an optional trailing text.
class NavRowButton : public QAbstractButton {
public:
    NavRowButton(const QString& symbol, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kNavRowHeight);
    }
    void set(const NavRowText& text, bool selected) {
        text_ = text;
        selected_ = selected;
        setText(text.title);
        setAccessibleName(text.title);
        setToolTip(text.help);
        setEnabled(text.enabled);
        update();
    }
    const NavRowText& rowText() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = Theme::current().palette();
        if (selected_) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(path, palette.selected);
        }
        const QColor ink = !text_.enabled ? palette.textFaint
                           : selected_    ? palette.text
                                          : palette.textMid;
        const QRect r = rect().adjusted(8, 0, -8, 0);
        Symbols::paint(p, QRectF(r.left(), r.center().y() - 7, 16, 14), symbol_, ink);
        p.setPen(ink);
        p.setFont(VarnuFont::font(VarnuFont::Face::Regular, 13));
        p.drawText(r.adjusted(24, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text_.title);
        if (text_.trailing) {
            p.setPen(palette.textFaint);
            p.setFont(VarnuFont::monospace(11));
            p.drawText(r, Qt::AlignVCenter | Qt::AlignRight, *text_.trailing);
        }
    }

private:
    QString symbol_;
    NavRowText text_;
    bool selected_ = false;
};

// The current organisation's name; with several organisations, a button that opens the
// organisation list.
class OrganisationControl : public QAbstractButton {
public:
    explicit OrganisationControl(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("organisation"));
        setFixedHeight(24);
    }
    void set(const std::optional<AccountSummary>& current,
             const std::vector<AccountSummary>& accounts, bool open) {
        current_ = current;
        switcher_ = current && OrganisationSwitcher::offersSwitch(accounts);
        attention_ = current && switcher_ &&
                     OrganisationSwitcher::otherNeedsAttention(current->id, accounts);
        open_ = open;
        const QString name = current ? current->name : QString();
        setText(name);
        setAccessibleName(name);
        setToolTip(switcher_ ? name + QStringLiteral(" — switch organisation") : name);
        setCursor(switcher_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setVisible(current.has_value());
        update();
    }
    bool offersSwitch() const { return switcher_; }
    bool showsAttention() const { return attention_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = Theme::current().palette();
        if (open_) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(path, palette.selected);
        }
        const QFont f = VarnuFont::font(VarnuFont::Face::Medium, 12.5);
        int right = width() - 6;
        if (switcher_) {
            Symbols::paint(p, QRectF(right - 10, height() / 2.0 - 5, 10, 10),
                           QStringLiteral("chevron.up"), palette.textFaint);
            right -= 16;
            if (attention_) {
                p.setPen(Qt::NoPen);
                p.setBrush(palette.warning);
                p.drawEllipse(
                    QRectF(right - kDotSide, height() / 2.0 - kDotSide / 2.0, kDotSide, kDotSide));
                right -= kDotSide + 6;
            }
        }
        p.setFont(f);
        p.setPen(palette.textMid);
        p.drawText(QRect(6, 0, right - 6, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(text(), Qt::ElideRight, right - 6));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (switcher_)
            QAbstractButton::mousePressEvent(e);
    }

private:
    std::optional<AccountSummary> current_;
    bool switcher_ = false;
    bool attention_ = false;
    bool open_ = false;
};

namespace {

// One organisation in the popover.
class OrganisationRow : public QAbstractButton {
public:
    OrganisationRow(const AccountSummary& account, bool current, bool switching, bool enabled,
                    QWidget* parent)
        : QAbstractButton(parent), account_(account), current_(current), switching_(switching) {
        setObjectName(QStringLiteral("organisation:") + account.id);
        setAccessibleName(account.name);
        setText(account.name);
        setEnabled(enabled);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = Theme::current().palette();
        if (current_) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(path, palette.selected);
        }
        const QFont roleFont = VarnuFont::font(VarnuFont::Face::Regular, 11);
        const int roleW = int(QFontMetricsF(roleFont).horizontalAdvance(account_.role)) + 2;
        int right = width() - 8 - roleW;
        p.setFont(roleFont);
        p.setPen(palette.textFaint);
        p.drawText(QRect(right, 0, roleW, height()), Qt::AlignVCenter | Qt::AlignRight,
                   account_.role);
        right -= 6;
        if (account_.needsAttention && !current_) {
            p.setPen(Qt::NoPen);
            p.setBrush(palette.warning);
            p.drawEllipse(
                QRectF(right - kDotSide, height() / 2.0 - kDotSide / 2.0, kDotSide, kDotSide));
            right -= kDotSide + 6;
        }
        if (switching_) {
            p.setPen(palette.textDim);
            p.setFont(roleFont);
            p.drawText(QRect(right - 14, 0, 14, height()), Qt::AlignCenter, QStringLiteral("…"));
            right -= 18;
        }
        const QFont f = VarnuFont::font(VarnuFont::Face::Regular, 13);
        p.setFont(f);
        p.setPen(current_ ? palette.text : palette.textMid);
        p.drawText(QRect(8, 0, right - 12, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(account_.name, Qt::ElideRight, right - 12));
    }

private:
    AccountSummary account_;
    bool current_;
    bool switching_;
};

class Hairline : public QWidget {
public:
    Hairline(Role role, QWidget* parent) : QWidget(parent), role_(role) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Theme::current().palette().color(role_));
    }

private:
    Role role_;
};

QString updatedText(const std::optional<QDateTime>& at, const QDateTime& now) {
    if (!at)
        return {};
    const std::optional<QString> ago = WorkspaceRowModel::shortAgo(at, now);
    if (!ago || *ago == QLatin1String("now"))
        return QStringLiteral("Updated just now");
    return QStringLiteral("Updated ") + *ago + QStringLiteral(" ago");
}

}  // namespace

Sidebar::Sidebar(TabsModel& tabs, SidebarActions actions, QWidget* parent)
    : QWidget(parent), tabs_(tabs), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(QStringLiteral("Sidebar"));
    setAutoFillBackground(false);
    switcher_ = new OrganisationSwitcher(actions_.switchOrganisation, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rails_ = new QStackedWidget(this);
    outer->addWidget(rails_);

    // Full rail.
    full_ = new QWidget(rails_);
    auto* column = new QVBoxLayout(full_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kHeaderSide, kHeaderTop, kHeaderSide, kHeaderBottom);
    header->setSpacing(6);
    auto* brand = new BrandButton(full_);
    connect(brand, &QAbstractButton::clicked, this,
            [this] { tabs_.setActive(VarnuTab::overview()); });
    header->addWidget(brand);
    header->addStretch(1);
    hide_ = new SymbolButton(QStringLiteral("chevron.left"), 12, Role::TextFaint,
                             QStringLiteral("Hide sidebar"), full_);
    hide_->setObjectName(QStringLiteral("hideSidebar"));
    connect(hide_, &QAbstractButton::clicked, this, [this] { Q_EMIT collapsedChanged(true); });
    header->addWidget(hide_);
    column->addLayout(header);

    middle_ = new QWidget(full_);
    auto* middle = new QVBoxLayout(middle_);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    tabsSwitch_ = new SidebarTabs(middle_);
    connect(tabsSwitch_, &SidebarTabs::modeChosen, this,
            [this](SidebarMode mode) { setMode(mode); });
    middle->addWidget(tabsSwitch_);
    filter_ = new QLineEdit(middle_);
    filter_->setObjectName(QStringLiteral("filter"));
    filter_->setPlaceholderText(QStringLiteral("Filter workspaces"));
    filter_->setToolTip(QStringLiteral("Filter by name, branch, CLI, project, path or agent"));
    filter_->setAccessibleName(QStringLiteral("Filter workspaces"));
    filter_->setFixedHeight(kFilterHeight);
    filter_->setFrame(false);
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.filter = text;
        refresh();
    });
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(8, 0, 8, 6);
    filterRow->addWidget(filter_);
    middle->addLayout(filterRow);
    list_ = new SidebarListView(middle_);
    connect(list_, &SidebarListView::activated, this, &Sidebar::onListActivated);
    middle->addWidget(list_, 1);

    agentsFooter_ = new QWidget(middle_);
    auto* footer = new QVBoxLayout(agentsFooter_);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(0);
    footer->addWidget(new Hairline(Role::BgLine, agentsFooter_));
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(12, 6, 12, 6);
    updated_ = new RoleLabel(Role::TextFaint, VarnuFont::font(VarnuFont::Face::Regular, 11),
                             agentsFooter_);
    updated_->setObjectName(QStringLiteral("hostsUpdated"));
    footerRow->addWidget(updated_);
    footerRow->addStretch(1);
    auto* refreshRow = new NavRowButton(QStringLiteral("arrow.clockwise"), agentsFooter_);
    refreshRow->setObjectName(QStringLiteral("refreshHosts"));
    refreshRow->set(
        NavRowText{QStringLiteral("Refresh"), std::nullopt, QStringLiteral("Refresh"), true},
        false);
    refreshRow->setFixedWidth(96);
    connect(refreshRow, &QAbstractButton::clicked, this, [this] {
        if (actions_.refreshHosts)
            detach(runTask(actions_.refreshHosts), "refresh hosts");
    });
    refreshButton_ = refreshRow;
    footerRow->addWidget(refreshRow);
    footer->addLayout(footerRow);
    middle->addWidget(agentsFooter_);

    settingsHolder_ = new QWidget(full_);
    auto* settingsColumn = new QVBoxLayout(settingsHolder_);
    settingsColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(middle_, 1);
    column->addWidget(settingsHolder_, 1);

    column->addWidget(new Hairline(Role::Hairline, full_));
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(12, 0, 12, 0);
    bottom->setSpacing(1);
    column->addLayout(bottom);
    auto* newsRow = new QHBoxLayout;
    newsRow->setContentsMargins(4, 10, 4, 6);
    news_ = new NavRowButton(QStringLiteral("megaphone"), full_);
    news_->setObjectName(QStringLiteral("news"));
    connect(news_, &QAbstractButton::clicked, this, [this] { tabs_.setActive(VarnuTab::news()); });
    newsRow->addWidget(news_);
    column->addLayout(newsRow);

    auto* account = new QHBoxLayout;
    account->setContentsMargins(12, 0, 8, 4);
    org_ = new OrganisationControl(full_);
    connect(org_, &QAbstractButton::clicked, this, [this] { switcher_->toggle(); });
    account->addWidget(org_, 1);
    auto* accountHolder = new QWidget(full_);
    accountHolder->setFixedHeight(kFooterHeight + 4);
    accountHolder->setLayout(account);
    column->addWidget(accountHolder);
    rails_->addWidget(full_);

    // Collapsed rail.
    collapsedRail_ = new QWidget(rails_);
    auto* narrow = new QVBoxLayout(collapsedRail_);
    narrow->setContentsMargins(0, 6, 0, 0);
    narrow->setSpacing(8);
    auto* show = new SymbolButton(QStringLiteral("chevron.right"), 12, Role::TextDim,
                                  QStringLiteral("Show sidebar"), collapsedRail_);
    show->setObjectName(QStringLiteral("showSidebar"));
    connect(show, &QAbstractButton::clicked, this, [this] { Q_EMIT collapsedChanged(false); });
    narrow->addWidget(show, 0, Qt::AlignHCenter);
    attentionDot_ =
        new AttentionDot(QStringLiteral("Something needs you — open the sidebar"), collapsedRail_);
    attentionDot_->setObjectName(QStringLiteral("attention"));
    narrow->addWidget(attentionDot_, 0, Qt::AlignHCenter);
    narrow->addStretch(1);
    rails_->addWidget(collapsedRail_);

    connect(switcher_, &OrganisationSwitcher::changed, this, [this] {
        refreshFrame();
        showOrganisations();
    });
    connect(&tabs_, &TabsModel::activeChanged, this, &Sidebar::refresh);
    connect(&tabs_, &TabsModel::openChanged, this, &Sidebar::onOpenTabsChanged);
    connect(&Theme::current(), &Theme::changed, this, [this] {
        applyTheme();
        refresh();
    });
    applyTheme();
    lastOpen_ = tabs_.open();
    state_.active = tabs_.active();
    refresh();
}

void Sidebar::setData(const NavigationData& data) {
    state_.data = data;
    refresh();
}

void Sidebar::setHosts(const HostsState& hosts) {
    state_.hosts = hosts;
    refresh();
}

void Sidebar::setShares(const QList<SharedConversation>& shares) {
    state_.shares = shares;
    refresh();
}

void Sidebar::setNews(int unread, int pendingBroadcasts) {
    unreadNews_ = unread;
    broadcasts_ = pendingBroadcasts;
    refreshFrame();
}

void Sidebar::setNotificationSubscriptions(const QSet<QString>& workspaceIds) {
    state_.notificationsOn = workspaceIds;
    refresh();
}

void Sidebar::setCommandState(bool running,
                              std::function<SessionStatusPresentation(const QString&)> statusLine) {
    state_.commandRunning = running;
    state_.statusLine = std::move(statusLine);
    refresh();
}

void Sidebar::setSettingsRail(QWidget* rail) {
    if (settingsRail_)
        settingsRail_->deleteLater();
    settingsRail_ = rail;
    if (rail)
        settingsHolder_->layout()->addWidget(rail);
    refreshFrame();
}

void Sidebar::setCollapsed(bool collapsed) {
    collapsed_ = collapsed;
    refreshFrame();
}

void Sidebar::setMode(SidebarMode mode) {
    const bool changed = mode != state_.mode;
    state_.mode = mode;
    refresh();
    if (changed)
        Q_EMIT modeChanged(mode);
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette& palette = Theme::current().palette();
    p.fillRect(rect(), palette.bgDeep);
    p.fillRect(QRect(width() - 1, 0, 1, height()), palette.hairline);
}

void Sidebar::applyTheme() {
    const Palette& palette = Theme::current().palette();
    QPalette pal = filter_->palette();
    pal.setColor(QPalette::Base, palette.bgQuiet);
    pal.setColor(QPalette::Text, palette.text);
    pal.setColor(QPalette::PlaceholderText, palette.textFaint);
    filter_->setPalette(pal);
    update();
}

SidebarModel Sidebar::model() const {
    return SidebarModel{&state_.data.workspaces, &state_.data.hosts,
                        &state_.hosts.hosts,     state_.hosts.hasLoaded,
                        state_.filter,           QDateTime::currentDateTimeUtc()};
}

void Sidebar::refresh() {
    state_.active = tabs_.active();
    list_->refresh(state_, QDateTime::currentDateTimeUtc());
    refreshFrame();
}

void Sidebar::refreshFrame() {
    const SidebarModel m = model();
    const bool settings = tabs_.active().kind() == VarnuTab::Kind::settings;
    const bool narrow = showsCollapsedRail(collapsed_, tabs_.active());
    rails_->setCurrentWidget(narrow ? collapsedRail_ : full_);
    setFixedWidth(narrow ? kCollapsedWidth : kFullWidth);
    attentionDot_->setVisible(m.workspaceAttention() || m.agentAttention());
    hide_->setVisible(!settings);
    middle_->setVisible(!settings);
    settingsHolder_->setVisible(settings);

    tabsSwitch_->setState({state_.mode, int(state_.data.workspaces.size()), m.agentCount(),
                           m.workspaceAttention(), m.agentAttention()});
    filter_->setVisible(state_.mode == SidebarMode::workspaces && m.showsFilterField());
    agentsFooter_->setVisible(state_.mode == SidebarMode::agents);
    updated_->setText(updatedText(state_.hosts.lastLoadedAt, QDateTime::currentDateTimeUtc()));
    refreshButton_->setEnabled(!state_.hosts.listing);
    news_->set(newsRow(unreadNews_, broadcasts_), tabs_.active() == VarnuTab::news());

    const std::optional<MeResponse>& me = state_.data.me;
    org_->set(me ? me->currentAccount : std::nullopt,
              me ? me->accounts : std::vector<AccountSummary>{}, switcher_->showing());
}

void Sidebar::onOpenTabsChanged() {
    const QList<VarnuTab> open = tabs_.open();
    if (open == lastOpen_)
        return;
    lastOpen_ = open;
    QSet<QString> ids;
    for (const VarnuTab& tab : open) {
        if (tab.isWorkspace())
            ids.insert(tab.payload());
    }
    if (actions_.keepUploads)
        actions_.keepUploads(ids);
}

void Sidebar::onListActivated(const SidebarListView::Hit& hit) {
    using A = SidebarListView::Action;
    switch (hit.action) {
        case A::newWorkspace:
            if (model().onlineAgentCount() > 0 && actions_.newWorkspace)
                actions_.newWorkspace();
            break;
        case A::toggleGroup:
            if (state_.closedGroups.contains(hit.text))
                state_.closedGroups.remove(hit.text);
            else
                state_.closedGroups.insert(hit.text);
            refresh();
            break;
        case A::openWorkspace:
            tabs_.openWorkspace(hit.workspace->id);
            break;
        case A::workspaceMenu:
            if (!hit.anchor.isEmpty() && actions_.workspaceActions)
                actions_.workspaceActions(*hit.workspace, hit.anchor);
            else if (actions_.workspaceMenu)
                actions_.workspaceMenu(*hit.workspace, hit.global);
            break;
        case A::resume:
            if (!state_.commandRunning && actions_.resume)
                actions_.resume(*hit.workspace);
            break;
        case A::dismiss:
            if (!state_.commandRunning && actions_.dismiss)
                actions_.dismiss(*hit.workspace);
            break;
        case A::openShared:
            if (hit.index >= 0 && hit.index < state_.shares.size() &&
                state_.shares[hit.index].openable)
                tabs_.openShared(hit.text);
            break;
        case A::acceptShare:
        case A::leaveShare:
            if (hit.index >= 0 && hit.index < state_.shares.size() &&
                !state_.shares[hit.index].busy)
                detach(runShareAction(hit.action == A::acceptShare, hit.text),
                       "shared conversation");
            break;
        case A::ruleAction:
            if (hit.index < 0) {
                if (actions_.refreshHosts)
                    detach(runTask(actions_.refreshHosts), "refresh hosts");
            } else if (hit.index < state_.hosts.invites.size()) {
                detach(runInvite(state_.hosts.invites[hit.index].token), "accept invitation");
            }
            break;
        case A::enrol:
            if (actions_.enrol)
                actions_.enrol();
            break;
        case A::openHost:
            tabs_.openHost(hit.text);
            break;
        case A::dismissNotice:
            if (actions_.dismissNotice)
                actions_.dismissNotice();
            break;
    }
}

QCoro::Task<> Sidebar::runTask(std::function<QCoro::Task<>()> task) {
    QCoro::Task<> running = task();
    co_await running;
}

QCoro::Task<> Sidebar::runInvite(QString token) {
    if (!actions_.acceptInvite)
        co_return;
    QCoro::Task<> running = actions_.acceptInvite(token);
    co_await running;
}

QCoro::Task<> Sidebar::runShareAction(bool accept, QString shareId) {
    auto& fn = accept ? actions_.acceptShare : actions_.leaveShare;
    if (!fn)
        co_return;
    QPointer<Sidebar> self(this);
    QCoro::Task<std::optional<QString>> running = fn(shareId);
    std::optional<QString> failure = co_await running;
    if (!self)
        co_return;
    state_.sharedFailure = failure;
    refresh();
}

void Sidebar::showOrganisations() {
    if (!switcher_->showing()) {
        if (popover_)
            popover_->close();
        return;
    }
    const std::optional<MeResponse>& me = state_.data.me;
    if (!me || !me->currentAccount)
        return;
    if (!popover_) {
        popover_ = new QFrame(this, Qt::Popup);
        popover_->setObjectName(QStringLiteral("organisations"));
        popover_->setAttribute(Qt::WA_DeleteOnClose);
        popover_->setFixedWidth(kPopoverWidth);
        popover_->setAutoFillBackground(true);
        QPointer<OrganisationSwitcher> switcher(switcher_);
        connect(popover_, &QObject::destroyed, this, [switcher] {
            if (switcher)
                switcher->setShowing(false);
        });
    }
    QPalette pal = popover_->palette();
    pal.setColor(QPalette::Window, Theme::current().palette().bgElev);
    popover_->setPalette(pal);
    if (QLayout* old = popover_->layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        delete old;
    }
    auto* column = new QVBoxLayout(popover_);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(2);
    auto* heading =
        new RoleLabel(Role::TextFaint, VarnuFont::font(VarnuFont::Face::Regular, 11), popover_);
    heading->setText(QStringLiteral("Your organisations"));
    column->addWidget(heading);
    const QString currentId = me->currentAccount->id;
    for (const AccountSummary& account : me->accounts) {
        auto* row = new OrganisationRow(account, account.id == currentId,
                                        switcher_->switchingTo() == account.id,
                                        !switcher_->switchingTo().has_value(), popover_);
        connect(row, &QAbstractButton::clicked, this, [this, account] {
            const std::optional<MeResponse>& now = state_.data.me;
            std::optional<QString> current;
            if (now && now->currentAccount)
                current = now->currentAccount->id;
            detach(switcher_->switchTo(account, current), "switch organisation");
        });
        column->addWidget(row);
    }
    if (switcher_->switchFailure()) {
        auto* rule =
            new RoleLabel(Role::Danger, VarnuFont::font(VarnuFont::Face::Regular, 11.5), popover_);
        rule->setObjectName(QStringLiteral("switchFailure"));
        rule->setWordWrap(true);
        rule->setText(*switcher_->switchFailure());
        column->addWidget(rule);
    }
    auto* note =
        new RoleLabel(Role::TextFaint, VarnuFont::font(VarnuFont::Face::Regular, 11), popover_);
    note->setWordWrap(true);
    note->setText(OrganisationSwitcher::note());
    column->addWidget(note);
    popover_->adjustSize();
    const QPoint anchor = org_->mapToGlobal(QPoint(0, 0));
    popover_->move(anchor.x(), anchor.y() - popover_->sizeHint().height() - 4);
    popover_->show();
}

}  // namespace varnu
