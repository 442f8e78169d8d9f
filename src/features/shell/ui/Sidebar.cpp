/*
 * Builds a navigation column with two pages, a full rail and a narrow one, and keeps them in step
 * with the data pushed into it. The setters store what they get in m_state or a plain field, then
 * call refresh, which feeds the list and ends in refreshFrame, or refreshFrame alone when no list
 * row depends on the change. Presses leave as calls on the tabs model, as callbacks from m_actions
 * or as signals; a press in the list arrives as a Hit in onListActivated. Asynchronous actions go
 * through coroutines that hold the sidebar weakly, because it may be destroyed while they wait.
 * The organisation control, its popover and the switcher share one open state, which the switcher
 * owns.
 */
#include "features/shell/ui/Sidebar.h"

#include <algorithm>

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "design/Marks.h"
#include "design/PopoverPlacement.h"
#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/FilterFieldKeys.h"
#include "design/ui/IconButton.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/shell/ui/AttentionPulse.h"
#include "features/shell/ui/SidebarRailMarks.h"
#include "features/shell/ui/SidebarTabs.h"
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
constexpr int kSidebarHairline = 1;

// The brand button.
constexpr int kBrandWidth = 110;
constexpr qreal kWordTracking = -0.3;
// The word starts at 28 + 9 = 37 and has 110 - 37 = 73 pixels of the fixed button width; a larger
// mark or gap takes room from the word unless kBrandWidth grows too.
constexpr int kWordGap = 9;  // between the mark and the word

// Navigation rows.
constexpr qreal kNavSymbolWidth = 16;
constexpr qreal kNavSymbolHeight = 14;

// The organisation control and the rows of its popover.
constexpr int kOrgHeight = 24;
constexpr qreal kOrgPoints = 12.5;
constexpr qreal kChevronSide = 10;
// The chevron's 10 pixels and a gap of 6 before whatever stands to its left, the attention dot or
// the name.
constexpr int kChevronAdvance = 16;
constexpr int kOrgRowHeight = 30;
// Makes up for the fraction lost when the role's measured width is cut to an int: 41.7 becomes 41,
// and with the slack 43, so the last letter still fits.
constexpr int kRoleSlack = 2;
constexpr int kEllipsisWidth = 14;
// The 14 pixel box of the ellipsis and a gap of 4 before the name.
constexpr int kEllipsisAdvance = 18;
constexpr int kPopoverInsetY = 10;
constexpr int kPopoverGap = 4;  // between the popover and the control it opens from
constexpr qreal kFailurePoints = 11.5;

// The rail's layout.
constexpr qreal kChevronPoints = 12;
constexpr int kSidebarChevronBox = 20;
constexpr int kRefreshWidth = 96;
constexpr int kBottomSpacing = 1;
constexpr int kNewsTop = 10;
constexpr int kAccountBottom = 4;

// A row of the rail or of the organisation popover starts its painting alike: antialiased, in
// the theme's palette, on the selection's wash while it is the chosen one.
const Palette& beginRow(QPainter& p, const QWidget& row, bool chosen) {
    p.setRenderHint(QPainter::Antialiasing);
    // Read from the current theme at each paint, so a row needs only a repaint to follow a theme
    // change.
    const Palette& palette = Theme::current().palette();
    if (chosen)
        Shapes::fillRounded(p, QRectF(row.rect()), Radius::control, palette.selected);
    return palette;
}

// The brand button: the product mark and the word "Varnu"; opens the dashboard.
class BrandButton : public QAbstractButton {
public:
    explicit BrandButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("brand"));
        setToolTip(QStringLiteral("Dashboard"));
        setAccessibleName(QStringLiteral("Varnu home"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kBrandWidth, kMarkSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = Theme::current().palette();
        VarnuMarkPainter::paint(p, QRectF(0, 0, kMarkSize, kMarkSize), true, palette);
        QFont word = VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::headline);
        word.setLetterSpacing(QFont::AbsoluteSpacing, kWordTracking);
        p.setFont(word);
        p.setPen(palette.text);
        p.drawText(QRectF(kMarkSize + kWordGap, 0, width() - kMarkSize - kWordGap, kMarkSize),
                   Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Varnu"));
    }
};

}  // namespace

// The sidebar's navigation row: icon, title and an optional trailing text.
class NavRowButton : public QAbstractButton {
public:
    NavRowButton(const QString& symbol, QWidget* parent)
        : QAbstractButton(parent), m_symbol(symbol) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kNavRowHeight);
    }
    // Stores the text for paintEvent and mirrors it into the button's own text, accessible name,
    // tooltip and enabled state. Selection lives only here and is not a checked state of the
    // button, so the caller has to pass it each time.
    void set(const NavRowText& text, bool selected) {
        // Every refresh of the sidebar sets it: the same row paints nothing again.
        if (m_shown && text == m_text && selected == m_selected)
            return;
        // A separate flag, because a first call whose text and selection equal the defaults would
        // otherwise count as unchanged and leave the tooltip, the accessible name and the enabled
        // state unset.
        m_shown = true;
        m_text = text;
        m_selected = selected;
        setText(text.title);
        setAccessibleName(text.title);
        setToolTip(text.help);
        setEnabled(text.enabled);
        update();
    }
    const NavRowText& rowText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& palette = beginRow(p, *this, m_selected);
        // Disabled wins over selected: a row that is both gets the wash of the chosen row but
        // faint ink.
        const QColor ink = !m_text.enabled ? palette.textFaint
                           : m_selected    ? palette.text
                                           : palette.textMid;
        const QRect r = rect().adjusted(Spacing::m, 0, -Spacing::m, 0);
        // Centres the symbol by the integer centre of the row: at height 30 the centre is 14, so
        // the 14 pixel symbol runs from 7 to 21.
        Symbols::paint(p,
                       QRectF(r.left(), r.center().y() - kNavSymbolHeight / 2, kNavSymbolWidth,
                              kNavSymbolHeight),
                       m_symbol, ink);
        p.setPen(ink);
        p.setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
        // The title is shifted right within the same inset rectangle to clear the symbol, while
        // the trailing text below uses the unshifted rectangle and aligns to its right edge.
        p.drawText(r.adjusted(Spacing::section, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   m_text.title);
        if (m_text.trailing) {
            p.setPen(palette.textFaint);
            p.setFont(VarnuFont::monospace(TypeScale::caption));
            p.drawText(r, Qt::AlignVCenter | Qt::AlignRight, *m_text.trailing);
        }
    }

private:
    QString m_symbol;
    NavRowText m_text;
    bool m_selected = false;
    bool m_shown = false;  // set at least once
};

// The current organisation's name; with several organisations, a button that opens the
// organisation list.
class OrganisationControl : public QAbstractButton {
public:
    explicit OrganisationControl(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("organisation"));
        setFixedHeight(kOrgHeight);
    }
    // Works out the look from the account data and returns early if nothing visible has changed.
    // The caller passes the open state in from the switcher, so the control holds a copy of it and
    // does not change it on a click.
    void set(const std::optional<AccountSummary>& current,
             const std::vector<AccountSummary>& accounts, bool open) {
        const bool switcher = current && OrganisationSwitcher::offersSwitch(accounts);
        // Attention is about the other organisations, so it counts only where switching is on
        // offer; without a switcher the flag stays false even if an account in the list needs
        // something.
        const bool attention =
            current && switcher && OrganisationSwitcher::otherNeedsAttention(current->id, accounts);
        const QString name = current ? current->name : QString();
        // Every refresh of the sidebar sets it: the same look paints nothing again.
        if (m_shown && current.has_value() == m_current.has_value() && name == text() &&
            switcher == m_switcher && attention == m_attention && open == m_open) {
            // The look is the same, but other fields of the account may differ, so the stored copy
            // is still brought up to date.
            m_current = current;
            return;
        }
        // The first call must pass the check above. With no account, the empty name and the three
        // false flags all match the initial values; without m_shown the call would return there
        // and setVisible(false) below would never hide the empty control.
        m_shown = true;
        m_current = current;
        m_switcher = switcher;
        m_attention = attention;
        m_open = open;
        setText(name);
        setAccessibleName(name);
        setToolTip(
            PlainToolTip::of(m_switcher ? name + QStringLiteral(" — switch organisation") : name));
        setCursor(m_switcher ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setVisible(current.has_value());
        update();
    }
    bool offersSwitch() const { return m_switcher; }
    bool showsAttention() const { return m_attention; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& palette = beginRow(p, *this, m_open);
        const QFont f = VarnuFont::font(VarnuFont::Face::Medium, kOrgPoints);
        // The right edge of the free room. Each mark is drawn against it and then moves it left by
        // its own width and gap, so the name at the end gets exactly what is left, whichever marks
        // are present.
        int right = width() - Spacing::s;
        if (m_switcher) {
            Symbols::paint(p,
                           QRectF(right - kChevronSide, height() / 2.0 - kChevronSide / 2,
                                  kChevronSide, kChevronSide),
                           QStringLiteral("chevron.up"), palette.textFaint);
            right -= kChevronAdvance;
            if (m_attention) {
                p.setPen(Qt::NoPen);
                p.setBrush(palette.warning);
                // Centred with real numbers: at height 24 the 5 pixel dot runs from 9.5 to 14.5,
                // which antialiasing keeps round.
                p.drawEllipse(
                    QRectF(right - kDotSide, height() / 2.0 - kDotSide / 2.0, kDotSide, kDotSide));
                right -= kDotSide + Spacing::s;
            }
        }
        p.setFont(f);
        p.setPen(palette.textMid);
        p.drawText(QRect(Spacing::s, 0, right - Spacing::s, height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(text(), Qt::ElideRight, right - Spacing::s));
    }
    // With one organisation the press is dropped before the base class sees it, so the button does
    // not go down and the release that follows gives no click. The control then acts as a label
    // without being disabled.
    void mousePressEvent(QMouseEvent* e) override {
        if (m_switcher)
            QAbstractButton::mousePressEvent(e);
    }

private:
    std::optional<AccountSummary> m_current;
    bool m_switcher = false;
    bool m_attention = false;
    bool m_open = false;
    bool m_shown = false;  // set at least once
};

namespace {

// One organisation in the popover.
class OrganisationRow : public QAbstractButton {
public:
    // The row keeps its own copy of the account and is fixed once built: a new state is shown by
    // building new rows in showOrganisations, not by updating old ones.
    OrganisationRow(const AccountSummary& account, bool current, bool switching, bool enabled,
                    QWidget* parent)
        : QAbstractButton(parent), m_account(account), m_current(current), m_switching(switching) {
        setObjectName(QStringLiteral("organisation:") + account.id);
        setAccessibleName(account.name);
        setText(account.name);
        setEnabled(enabled);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kOrgRowHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& palette = beginRow(p, *this, m_current);
        const QFont roleFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
        const int roleW =
            int(QFontMetricsF(roleFont).horizontalAdvance(m_account.role)) + kRoleSlack;
        // Laid out from the right like the organisation control: role, attention dot, ellipsis,
        // then the name in the remaining room. The role is measured first because its width varies
        // and moves everything to its left.
        int right = width() - Spacing::m - roleW;
        p.setFont(roleFont);
        p.setPen(palette.textFaint);
        p.drawText(QRect(right, 0, roleW, height()), Qt::AlignVCenter | Qt::AlignRight,
                   m_account.role);
        right -= Spacing::s;
        // The current organisation gets no dot here, in line with the control, whose dot speaks
        // for the others only.
        if (m_account.needsAttention && !m_current) {
            p.setPen(Qt::NoPen);
            p.setBrush(palette.warning);
            p.drawEllipse(
                QRectF(right - kDotSide, height() / 2.0 - kDotSide / 2.0, kDotSide, kDotSide));
            right -= kDotSide + Spacing::s;
        }
        if (m_switching) {
            p.setPen(palette.textDim);
            p.setFont(roleFont);
            p.drawText(QRect(right - kEllipsisWidth, 0, kEllipsisWidth, height()), Qt::AlignCenter,
                       QStringLiteral("…"));
            right -= kEllipsisAdvance;
        }
        const QFont f = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
        p.setFont(f);
        p.setPen(m_current ? palette.text : palette.textMid);
        p.drawText(QRect(Spacing::m, 0, right - Spacing::l, height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(m_account.name, Qt::ElideRight, right - Spacing::l));
    }

private:
    AccountSummary m_account;
    bool m_current;
    bool m_switching;
};

}  // namespace

// Builds both pages once and wires them; later changes only show, hide or refill these widgets.
// The refresh at the end touches the list, the rails, the footer and the organisation control, so
// it has to stay after all of them have been created.
Sidebar::Sidebar(TabsModel& tabs, SidebarActions actions, AttentionPulse& pulse, QWidget* parent)
    : QWidget(parent), m_tabs(tabs), m_actions(std::move(actions)), m_pulse(pulse) {
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(QStringLiteral("Sidebar"));
    // paintEvent fills the whole rectangle itself, so a fill by Qt beforehand would be painted
    // over.
    setAutoFillBackground(false);
    // Takes the callback from m_actions, not from the parameter, which has already been moved from
    // in the initialiser list.
    m_switcher = new OrganisationSwitcher(m_actions.switchOrganisation, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Holds the full and the collapsed rail, one visible at a time; refreshFrame picks the page
    // and sets the sidebar's width to match.
    m_rails = new QStackedWidget(this);
    outer->addWidget(m_rails);

    // Full rail.
    m_full = new QWidget(m_rails);
    auto* column = BareBox::columnOf(m_full, 0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kHeaderSide, kHeaderTop, kHeaderSide, kHeaderBottom);
    header->setSpacing(Spacing::s);
    auto* brand = new BrandButton(m_full);
    connect(brand, &QAbstractButton::clicked, this,
            [this] { m_tabs.setActive(VarnuTab::overview()); });
    header->addWidget(brand);
    header->addStretch(1);
    m_hide = new IconButton(QStringLiteral("chevron.left"), kChevronPoints, Role::TextFaint,
                            QStringLiteral("Hide sidebar"),
                            QSize(kSidebarChevronBox, kSidebarChevronBox), IconButton::Wash::none,
                            m_full);
    m_hide->setObjectName(QStringLiteral("hideSidebar"));
    // Only asks for the change. The rail does not collapse until setCollapsed is called, so
    // whoever listens decides and keeps the state.
    connect(m_hide, &QAbstractButton::clicked, this, [this] { Q_EMIT collapsedChanged(true); });
    header->addWidget(m_hide);
    column->addLayout(header);

    m_middle = new QWidget(m_full);
    auto* middle = BareBox::columnOf(m_middle, 0);
    m_tabsSwitch = new SidebarTabs(m_pulse, m_middle);
    connect(m_tabsSwitch, &SidebarTabs::modeChosen, this,
            [this](SidebarMode mode) { setMode(mode); });
    middle->addWidget(m_tabsSwitch);
    m_filter = new QLineEdit(m_middle);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter workspaces"));
    m_filter->setToolTip(QStringLiteral("Filter by name, branch, CLI, project, path or agent"));
    m_filter->setAccessibleName(QStringLiteral("Filter workspaces"));
    m_filter->setFixedHeight(kFilterHeight);
    m_filter->setFrame(false);
    installFilterFieldKeys(m_filter);
    // Every edit is copied into m_state first, because the model and the list read the filter from
    // there and not from the field.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.filter = text;
        refresh();
    });
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(Spacing::m, 0, Spacing::m, Spacing::s);
    filterRow->addWidget(m_filter);
    middle->addLayout(filterRow);
    m_list = new SidebarListView(m_middle);
    connect(m_list, &SidebarListView::activated, this, &Sidebar::onListActivated);
    middle->addWidget(m_list, 1);

    m_agentsFooter = new QWidget(m_middle);
    auto* footer = BareBox::columnOf(m_agentsFooter, 0);
    footer->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, m_agentsFooter));
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(Spacing::l, Spacing::s, Spacing::l, Spacing::s);
    m_updated = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                                Role::TextFaint, m_agentsFooter);
    m_updated->setObjectName(QStringLiteral("hostsUpdated"));
    footerRow->addWidget(m_updated);
    footerRow->addStretch(1);
    auto* refreshRow = new NavRowButton(QStringLiteral("arrow.clockwise"), m_agentsFooter);
    refreshRow->setObjectName(QStringLiteral("refreshHosts"));
    // Set once, as its text does not change; refreshFrame later switches only its enabled state,
    // while a listing is running.
    refreshRow->set(
        NavRowText{QStringLiteral("Refresh"), std::nullopt, QStringLiteral("Refresh"), true},
        false);
    refreshRow->setFixedWidth(kRefreshWidth);
    // The callback may be empty, and calling an empty std::function throws, hence the check. The
    // click cannot wait for the coroutine, so the task is detached and runs on by itself.
    connect(refreshRow, &QAbstractButton::clicked, this, [this] {
        if (m_actions.refreshHosts)
            detach(runOwn(m_actions.refreshHosts), "refresh hosts");
    });
    m_refreshButton = refreshRow;
    footerRow->addWidget(refreshRow);
    footer->addLayout(footerRow);
    middle->addWidget(m_agentsFooter);

    m_settingsHolder = new QWidget(m_full);
    auto* settingsColumn = new QVBoxLayout(m_settingsHolder);
    settingsColumn->setContentsMargins(0, 0, 0, 0);
    // The middle part and the settings holder have the same stretch, but refreshFrame shows just
    // one of them, so that one takes the whole height between the header and the bottom rows.
    column->addWidget(m_middle, 1);
    column->addWidget(m_settingsHolder, 1);

    column->addWidget(new BillingHairline(Qt::Horizontal, Role::Hairline, m_full));
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(Spacing::l, 0, Spacing::l, 0);
    bottom->setSpacing(kBottomSpacing);
    column->addLayout(bottom);
    auto* newsRow = new QHBoxLayout;
    newsRow->setContentsMargins(Spacing::xs, kNewsTop, Spacing::xs, Spacing::s);
    m_news = new NavRowButton(QStringLiteral("megaphone"), m_full);
    m_news->setObjectName(QStringLiteral("news"));
    connect(m_news, &QAbstractButton::clicked, this,
            [this] { m_tabs.setActive(VarnuTab::news()); });
    newsRow->addWidget(m_news);
    column->addLayout(newsRow);

    auto* account = new QHBoxLayout;
    account->setContentsMargins(Spacing::l, 0, Spacing::m, kAccountBottom);
    m_org = new OrganisationControl(m_full);
    // The click changes only the switcher. Its changed signal then refreshes the control and opens
    // or closes the popover, so every way of changing the open state takes the same path.
    connect(m_org, &QAbstractButton::clicked, this, [this] { m_switcher->toggle(); });
    account->addWidget(m_org, 1);
    auto* accountHolder = new QWidget(m_full);
    // 32 + 4 = 36: the bottom margin belongs to the holder's fixed height, so it has to be added
    // here or it would be taken from the control's room.
    accountHolder->setFixedHeight(kFooterHeight + kAccountBottom);
    accountHolder->setLayout(account);
    column->addWidget(accountHolder);
    m_rails->addWidget(m_full);

    // Collapsed rail.
    m_collapsedRail = new QWidget(m_rails);
    auto* narrow = new QVBoxLayout(m_collapsedRail);
    narrow->setContentsMargins(0, Spacing::s, 0, 0);
    narrow->setSpacing(Spacing::m);
    auto* show = new IconButton(QStringLiteral("chevron.right"), kChevronPoints, Role::TextDim,
                                QStringLiteral("Show sidebar"),
                                QSize(kSidebarChevronBox, kSidebarChevronBox),
                                IconButton::Wash::none, m_collapsedRail);
    show->setObjectName(QStringLiteral("showSidebar"));
    connect(show, &QAbstractButton::clicked, this, [this] { Q_EMIT collapsedChanged(false); });
    narrow->addWidget(show, 0, Qt::AlignHCenter);
    m_attentionDot = new RailAttentionDot(QStringLiteral("Something needs you — open the sidebar"),
                                          m_pulse, m_collapsedRail);
    m_attentionDot->setObjectName(QStringLiteral("attention"));
    narrow->addWidget(m_attentionDot, 0, Qt::AlignHCenter);
    m_railMarks = new SidebarRailMarks([this](const QString& id) { m_tabs.openWorkspace(id); },
                                       m_collapsedRail);
    narrow->addWidget(m_railMarks, 1);
    m_rails->addWidget(m_collapsedRail);

    // The frame comes first so that the control has its open wash, and the popover is then placed
    // against an up to date control.
    connect(m_switcher, &OrganisationSwitcher::changed, this, [this] {
        refreshFrame();
        showOrganisations();
    });
    // The active tab decides the selected row, the settings view and possibly the width, so a tab
    // change needs the full refresh.
    connect(&m_tabs, &TabsModel::activeChanged, this, [this] { refresh(); });
    followTheme(this, [this] {
        applyTheme();
        refresh();
    });
    applyTheme();
    m_state.active = m_tabs.active();
    refresh();
}

void Sidebar::setData(const NavigationData& data) {
    m_state.data = data;
    refresh();
}

// A listing that arrives while one of the sidebar's own actions is running is passed on to the
// list as the sidebar's own. With m_answering at 0 it counts as news from elsewhere.
void Sidebar::setHosts(const HostsState& hosts) {
    m_state.hosts = hosts;
    refresh(m_answering > 0);
}

void Sidebar::setShares(const QList<SharedConversation>& shares) {
    m_state.shares = shares;
    refresh();
}

// Neither count reaches the list, so the frame alone is refreshed.
void Sidebar::setNews(int unread, int pendingBroadcasts) {
    m_unreadNews = unread;
    m_broadcasts = pendingBroadcasts;
    refreshFrame();
}

void Sidebar::setNotificationSubscriptions(const QSet<QString>& workspaceIds) {
    m_state.notificationsOn = workspaceIds;
    refresh();
}

// The status function is kept and may be called at any later refresh, so whatever it captures has
// to stay valid until the next call replaces it.
void Sidebar::setCommandState(bool running,
                              std::function<SessionStatusPresentation(const QString&)> statusLine,
                              std::optional<QString> noticeWorkspace,
                              SessionStatusPresentation noticeLine) {
    m_state.noticeWorkspace = std::move(noticeWorkspace);
    m_state.noticeLine = std::move(noticeLine);
    m_state.commandRunning = running;
    m_state.statusLine = std::move(statusLine);
    refresh();
}

// Hands the rail to the settings holder, whose layout makes it a child. The rail before it is
// deleted through the event loop, so it may still be delivering the signal that led here. Pass a
// new widget each time, or null to leave the holder empty.
void Sidebar::setSettingsRail(QWidget* rail) {
    if (m_settingsRail)
        m_settingsRail->deleteLater();
    m_settingsRail = rail;
    if (rail)
        m_settingsHolder->layout()->addWidget(rail);
    refreshFrame();
}

void Sidebar::setCollapsed(bool collapsed) {
    m_collapsed = collapsed;
    refreshFrame();
}

// Choosing the same mode again refreshes but stays silent. The signal goes out last, so a listener
// finds the sidebar already in the new mode.
void Sidebar::setMode(SidebarMode mode) {
    const bool changed = mode != m_state.mode;
    m_state.mode = mode;
    refresh();
    if (changed)
        Q_EMIT modeChanged(mode);
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette& palette = Theme::current().palette();
    p.fillRect(rect(), palette.bgDeep);
    // The hairline as the opaque colour it makes over the background: a translucent column as
    // tall as the window is blended a row at a time, in slices handed to other threads.
    p.fillRect(QRect(width() - kSidebarHairline, 0, kSidebarHairline, height()),
               over(palette.hairline, palette.bgDeep));
}

// Covers the colours that are stored in a palette; the painted parts read the theme as they paint.
// The fixed background needs the update at the end.
void Sidebar::applyTheme() {
    const Palette& palette = Theme::current().palette();
    QPalette pal = m_filter->palette();
    pal.setColor(QPalette::Base, palette.bgQuiet);
    pal.setColor(QPalette::Text, palette.text);
    pal.setColor(QPalette::PlaceholderText, palette.textFaint);
    m_filter->setPalette(pal);
    update();
}

// A view over m_state, not a copy: it points into the workspaces, hosts and settling data, so it
// must be used at once and not kept across a setter. The time is fixed at the call, so one pass
// works with a single "now".
SidebarModel Sidebar::model() const {
    return SidebarModel{&m_state.data.workspaces, &m_state.data.hosts,
                        &m_state.hosts.hosts,     m_state.hosts.hasLoaded,
                        m_state.filter,           QDateTime::currentDateTimeUtc(),
                        &m_state.data.settling};
}

// Brings the list and then the frame up to date. own tells the list that the refresh comes from an
// action started in this sidebar.
void Sidebar::refresh(bool own) {
    m_state.active = m_tabs.active();
    if (m_accepting.isEmpty()) {
        m_list->refresh(m_state, QDateTime::currentDateTimeUtc(), own);
    } else {
        // An acceptance stays busy from the press until its lists have come back, not only
        // while its own request is out.
        SidebarViewState shown = m_state;
        // Only the copy is marked, so m_state keeps what the listing said. If "t1" is in
        // m_accepting and a listing brings it with accepting false, the row still shows busy; once
        // the token is removed, the listing's own flag shows again.
        for (HostInvitation& invite : shown.hosts.invites)
            invite.accepting = invite.accepting || m_accepting.contains(invite.token);
        m_list->refresh(shown, QDateTime::currentDateTimeUtc(), own);
    }
    refreshFrame();
}

// Updates everything around the list, from m_state and the tabs. It is cheap enough to call for
// changes that leave the rows alone, and it has to run after a change of m_collapsed, the active
// tab or the switcher for the look to follow.
void Sidebar::refreshFrame() {
    const SidebarModel m = model();
    const bool settings = m_tabs.active().kind() == VarnuTab::Kind::settings;
    // m_collapsed is only a wish: the active tab has a say too, so page and width are worked out
    // afresh on each pass and the wish itself is left untouched.
    const bool narrow = showsCollapsedRail(m_collapsed, m_tabs.active());
    m_rails->setCurrentWidget(narrow ? m_collapsedRail : m_full);
    setFixedWidth(narrow ? kCollapsedWidth : kFullWidth);
    m_attentionDot->setVisible(m.workspaceAttention() || m.agentAttention());
    // The marks are filled only while they can be seen. Collapsing runs this method again, so they
    // are current by the time the narrow page shows.
    if (narrow)
        showRailMarks(m);
    m_hide->setVisible(!settings);
    m_middle->setVisible(!settings);
    m_settingsHolder->setVisible(settings);

    // The count is that of all workspaces, not of those the filter leaves, so typing in the filter
    // does not change it.
    m_tabsSwitch->setState({m_state.mode, int(m_state.data.workspaces.size()), m.agentCount(),
                            m.workspaceAttention(), m.agentAttention()});
    // Hiding the field does not clear it: the text stays in m_state.filter and is there again when
    // the field returns.
    m_filter->setVisible(m_state.mode == SidebarMode::workspaces && m.showsFilterField());
    m_agentsFooter->setVisible(m_state.mode == SidebarMode::agents);
    m_updated->setText(
        agentsUpdatedText(m_state.hosts.lastLoadedAt, QDateTime::currentDateTimeUtc()));
    m_refreshButton->setEnabled(!m_state.hosts.listing);
    m_news->set(newsRow(m_unreadNews, m_broadcasts), m_tabs.active() == VarnuTab::news());

    const std::optional<MeResponse>& me = m_state.data.me;
    // Before the account data has arrived, the control gets no account and an empty list, which
    // hides it.
    m_org->set(me ? me->currentAccount : std::nullopt,
               me ? me->accounts : std::vector<AccountSummary>{}, m_switcher->showing());
}

// Takes the model by value because it changes the filter; the caller's model and the text in the
// field stay as they are.
void Sidebar::showRailMarks(SidebarModel m) {
    m.filter.clear();  // the rail has no filter field: it shows every workspace
    QList<const Workspace*> shown;
    // Flattens the groups in their order, so the marks follow the order of the model's groups. The
    // pointers lead back to the sidebar's own workspaces and hold only until the next setData.
    for (const SidebarModel::HostGroup& group : m.grouped())
        shown << group.items;
    const VarnuTab active = m_tabs.active();
    m_railMarks->setWorkspaces(shown, active.isWorkspace() ? active.payload() : QString(), m.now);
}

// Turns a press on a list row into an action. The row may show an older state than m_state, so
// conditions such as busy, openable or a running command are checked again here; a press that no
// longer applies is ignored.
void Sidebar::onListActivated(const SidebarListView::Hit& hit) {
    using A = SidebarListView::Action;
    switch (hit.action) {
        case A::newWorkspace:
            if (model().onlineAgentCount() > 0 && m_actions.newWorkspace)
                m_actions.newWorkspace();
            break;
        case A::toggleGroup:
            if (m_state.closedGroups.contains(hit.text))
                m_state.closedGroups.remove(hit.text);
            else
                m_state.closedGroups.insert(hit.text);
            refresh();
            break;
        case A::openWorkspace:
            m_tabs.openWorkspace(hit.workspace->id);
            break;
        case A::workspaceMenu:
            // A hit with an anchor rectangle opens the actions beside it; one without, or with no
            // such callback set, falls back to the menu at the global position.
            if (!hit.anchor.isEmpty() && m_actions.workspaceActions)
                m_actions.workspaceActions(*hit.workspace, hit.anchor);
            else if (m_actions.workspaceMenu)
                m_actions.workspaceMenu(*hit.workspace, hit.global);
            break;
        case A::resume:
            if (!m_state.commandRunning && m_actions.resume)
                m_actions.resume(*hit.workspace);
            break;
        case A::dismiss:
            if (!m_state.commandRunning && m_actions.dismiss)
                m_actions.dismiss(*hit.workspace);
            break;
        case A::openShared:
            // The index serves to look up the current state of the share, with a range check since
            // the list may have become shorter; what gets opened is named by the id in hit.text.
            if (hit.index >= 0 && hit.index < m_state.shares.size() &&
                m_state.shares[hit.index].openable)
                m_tabs.openShared(hit.text);
            break;
        case A::acceptShare:
        case A::leaveShare:
            if (hit.index >= 0 && hit.index < m_state.shares.size() &&
                !m_state.shares[hit.index].busy)
                detach(runShareAction(hit.action == A::acceptShare, hit.text),
                       "shared conversation");
            break;
        case A::ruleAction:
            // One action covers three kinds of row, told apart by the index: the hosts notice,
            // another negative index to refresh the hosts, and zero or above for an invitation.
            // The notice has to be tested first, so that the general negative case cannot claim
            // it.
            if (hit.index == SidebarList::kHostsNoticeRule) {
                if (m_actions.dismissHostsNotice) {
                    // The callback is an ordinary call, so the count is raised just around it: if
                    // it leads to setHosts before it returns, that listing counts as the sidebar's
                    // own.
                    ++m_answering;
                    m_actions.dismissHostsNotice();
                    --m_answering;
                }
            } else if (hit.index < 0) {
                if (m_actions.refreshHosts)
                    detach(runOwn(m_actions.refreshHosts), "refresh hosts");
            } else if (!hit.text.isEmpty() && !accepting(hit.text) && m_actions.acceptInvite) {
                // The invitation the pressed row showed, by its token; one acceptance at a time.
                const QString token = hit.text;
                detach(runOwn([this, token] { return m_actions.acceptInvite(token); }, token),
                       "accept invitation");
            }
            break;
        case A::enrol:
            if (m_actions.enrol)
                m_actions.enrol();
            break;
        case A::openHost:
            m_tabs.openHost(hit.text);
            break;
        case A::dismissNotice:
            if (m_actions.dismissNotice)
                m_actions.dismissNotice();
            break;
    }
}

// Runs an action as the sidebar's own and shows it as busy meanwhile. Both parameters are taken by
// value so that they live in the coroutine's frame, along with anything the task captured, after
// the press that started it has returned.
QCoro::Task<> Sidebar::runOwn(std::function<QCoro::Task<>()> task, QString token) {
    QPointer<Sidebar> self(this);
    // A count and not a flag, since actions overlap: a refresh and an acceptance make 2, and when
    // the first ends the remaining 1 still marks listings as own.
    ++m_answering;
    if (!token.isEmpty())
        m_accepting.insert(token);
    // Shows the busy state before the task starts, so the Accept is already taken when the request
    // goes out.
    refresh(true);
    // However the action ends, its last outcome shows and the Accept is free again.
    const auto ended = qScopeGuard([self, token] {
        // The guard runs as the coroutine's frame is left, by return or by exception. The sidebar
        // may be gone by then, and its members with it, so the weak pointer is tested before
        // anything is touched.
        if (!self)
            return;
        --self->m_answering;
        self->m_accepting.remove(token);
        self->refresh(true);
    });
    QCoro::Task<> running = task();
    co_await std::move(running);
}

// Two sources count as busy: a press made here, known at once, and the flag in the last listing,
// which also covers an acceptance that this sidebar is not tracking.
bool Sidebar::accepting(const QString& token) const {
    if (m_accepting.contains(token))
        return true;
    return std::any_of(m_state.hosts.invites.cbegin(), m_state.hosts.invites.cend(),
                       [&token](const HostInvitation& invite) {
                           return invite.token == token && invite.accepting;
                       });
}

// Unlike runOwn it neither raises m_answering nor marks a row: busy comes from the share itself,
// through setShares.
QCoro::Task<> Sidebar::runShareAction(bool accept, QString shareId) {
    auto& fn = accept ? m_actions.acceptShare : m_actions.leaveShare;
    if (!fn)
        co_return;
    QPointer<Sidebar> self(this);
    QCoro::Task<std::optional<QString>> running = fn(shareId);
    std::optional<QString> failure = co_await running;
    // The wait above may outlast the sidebar, so no member may be used before this test.
    if (!self)
        co_return;
    // Success gives no text, which also clears the failure of an earlier attempt.
    m_state.sharedFailure = failure;
    refresh();
}

// Makes the popover match the switcher: closes it, or opens it and rebuilds its contents from the
// current accounts. It runs on each change of the switcher, so an open popover keeps its frame and
// gets new rows.
void Sidebar::showOrganisations() {
    if (!m_switcher->showing()) {
        if (m_popover)
            m_popover->close();
        return;
    }
    const std::optional<MeResponse>& me = m_state.data.me;
    if (!me || !me->currentAccount)
        return;
    if (!m_popover) {
        m_popover = new QFrame(this, Qt::Popup);
        m_popover->setObjectName(QStringLiteral("organisations"));
        m_popover->setAttribute(Qt::WA_DeleteOnClose);
        m_popover->setFixedWidth(kPopoverWidth);
        m_popover->setAutoFillBackground(true);
        QPointer<OrganisationSwitcher> switcher(m_switcher);
        // A popup closes by itself on a press outside, without the switcher knowing. Deletion on
        // close turns that into a destroyed signal, which puts the open state back to false;
        // otherwise the next press on the control would toggle it the wrong way.
        connect(m_popover, &QObject::destroyed, this, [switcher] {
            if (switcher)
                switcher->setShowing(false);
        });
    }
    QPalette pal = m_popover->palette();
    pal.setColor(QPalette::Window, Theme::current().palette().bgElev);
    m_popover->setPalette(pal);
    // A widget takes only one layout, so the old one has to go before the new one is made.
    // Deleting a layout does not delete its widgets, so they are taken out one by one.
    if (QLayout* old = m_popover->layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // Hidden at once because deleteLater waits for the event loop, and the old rows
                // would show under the new ones until then. Deleting directly is no option: the
                // row whose click led here may still be on the call stack.
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        delete old;
    }
    auto* column = new QVBoxLayout(m_popover);
    column->setContentsMargins(Spacing::m, kPopoverInsetY, Spacing::m, kPopoverInsetY);
    column->setSpacing(Spacing::xxs);
    auto* heading =
        new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                        Role::TextFaint, m_popover);
    heading->setText(QStringLiteral("Your organisations"));
    column->addWidget(heading);
    const QString currentId = me->currentAccount->id;
    for (const AccountSummary& account : me->accounts) {
        // While a switch is running every row is disabled, so a second one cannot start. With
        // switchingTo at "b", row "b" shows the ellipsis and none of the rows can be pressed.
        auto* row = new OrganisationRow(account, account.id == currentId,
                                        m_switcher->switchingTo() == account.id,
                                        !m_switcher->switchingTo().has_value(), m_popover);
        // The account is copied into the lambda, but the current organisation is looked up at the
        // click, since the data may have been replaced while the popover was open.
        connect(row, &QAbstractButton::clicked, this, [this, account] {
            const std::optional<MeResponse>& now = m_state.data.me;
            std::optional<QString> current;
            if (now && now->currentAccount)
                current = now->currentAccount->id;
            detach(m_switcher->switchTo(account, current), "switch organisation");
        });
        column->addWidget(row);
    }
    if (m_switcher->switchFailure()) {
        auto* rule = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, kFailurePoints),
                                     Role::Danger, m_popover);
        rule->setObjectName(QStringLiteral("switchFailure"));
        rule->setWordWrap(true);
        rule->setText(*m_switcher->switchFailure());
        column->addWidget(rule);
    }
    auto* note = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                                 Role::TextFaint, m_popover);
    note->setWordWrap(true);
    note->setText(OrganisationSwitcher::note());
    column->addWidget(note);
    // The size has to be settled before the placing, because a failure text or another number of
    // rows changes the height and the popover opens above its control.
    m_popover->adjustSize();
    // In global coordinates, like the window and screen rectangles it is placed against, because a
    // popup is a window of its own.
    const QRect anchor(m_org->mapToGlobal(QPoint(0, 0)), m_org->size());
    QScreen* screen = m_org->screen();
    const QRect screenRoom = screen ? screen->availableGeometry() : window()->frameGeometry();
    m_popover->move(PopoverPlacement::place(anchor, m_popover->sizeHint(),
                                            window()->frameGeometry(), screenRoom, kPopoverGap,
                                            PopoverPlacement::Side::above));
    m_popover->show();
}

}  // namespace varnu
