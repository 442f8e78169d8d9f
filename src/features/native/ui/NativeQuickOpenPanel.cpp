/*
 * Ranks the workspaces against the typed text and shows them as a virtual list, in which only the
 * rows near the viewport are real widgets. Typing goes through rebuild(), which ranks, sizes the
 * host, then calls placeRows() and showHighlight(); a change of the workspaces runs prepare()
 * first. Scrolling and resizing call placeRows() alone. The results are places in the prepared
 * list, so they hold only until the next prepare(). The search field keeps the keyboard
 * throughout, and an event filter on it picks out the arrows and Escape.
 */
#include "features/native/ui/NativeQuickOpenPanel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/WorkspaceSignal.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/native/NativeSearch.h"
#include "features/native/ui/NativeWorkspaceRow.h"
#include "features/shell/WorkspaceRowModel.h"
#include "platform/Clock.h"
#include "platform/ui/Symbols.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
constexpr int kSearchHeight = 44;
constexpr int kFooterHeight = 30;
constexpr int kNativeQuickOpenPanelRowSpacing = 1;
constexpr qreal kIconPoints = 12;
const QString kSeparator = QStringLiteral(" \u00b7 ");

// Has no default case, so a compiler that checks switches can point out a signal added later; the
// return after it covers values outside the enum.
Role dotRole(WorkspaceSignal signal) {
    switch (signal) {
        case WorkspaceSignal::Attention:
            return Role::Warning;
        case WorkspaceSignal::Failed:
            return Role::Danger;
        case WorkspaceSignal::Live:
            return Role::Success;
        case WorkspaceSignal::Still:
            return Role::TextDim;
        case WorkspaceSignal::Ended:
            return Role::TextFaint;
    }
    return Role::TextDim;
}

// The distance from one row's top to the next. The host's height, the visible range, the row
// positions and the scroll target all use it and must keep agreeing.
int rowPitch() {
    return NativeWorkspaceRow::kHeight + kNativeQuickOpenPanelRowSpacing;
}

ThemedLabel* hint(const QString& text, QWidget* parent) {
    return new ThemedLabel(text, VarnuFont::monospace(TypeScale::caption), Role::TextFaint, parent);
}
}  // namespace

// Host "h1" on branch "main" gives "h1 · main · failed" for a failed workspace and "h1 · main" for
// a live one, which gets no word. A missing or empty branch is dropped together with its
// separator.
QString NativeQuickOpenPanel::subtitle(const Workspace& workspace, const QDateTime& now) {
    QString out = workspace.agentHostHostname;
    if (workspace.branch && !workspace.branch->isEmpty())
        out += kSeparator + *workspace.branch;
    switch (WorkspaceRowModel::signal(workspace, now)) {
        case WorkspaceSignal::Attention:
            return out + kSeparator + QStringLiteral("needs you");
        case WorkspaceSignal::Failed:
            return out + kSeparator + QStringLiteral("failed");
        case WorkspaceSignal::Still:
            return out + kSeparator + QStringLiteral("quiet");
        case WorkspaceSignal::Ended:
            return out + kSeparator + QStringLiteral("ended");
        case WorkspaceSignal::Live:
            break;
    }
    return out;
}

NativeQuickOpenPanel::NativeQuickOpenPanel(AppModel& app, Clock& clock,
                                           std::function<void(const QString&)> onOpen,
                                           std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent),
      m_app(app),
      m_clock(clock),
      m_onOpen(std::move(onOpen)),
      m_onDismiss(std::move(onDismiss)) {
    setObjectName(QStringLiteral("quickOpenPanel"));
    setFixedSize(kSize);
    auto* column = BareBox::columnOf(this, 0);

    auto* search = new QWidget(this);
    search->setFixedHeight(kSearchHeight);
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(Spacing::l, 0, Spacing::l, 0);
    searchRow->setSpacing(Spacing::m);
    searchRow->addWidget(
        new SymbolView(QStringLiteral("magnifyingglass"), kIconPoints, Role::TextDim, search));
    m_field = new QLineEdit(search);
    m_field->setObjectName(QStringLiteral("quickOpenField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Workspace, project, branch or host"));
    m_field->setAccessibleName(QStringLiteral("Find workspace"));
    m_field->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::headline));
    colourTextInput(m_field);
    followTheme(m_field, [this] { colourTextInput(m_field); });
    // Lets eventFilter() see the field's keys before the field does.
    m_field->installEventFilter(this);
    searchRow->addWidget(m_field, 1);
    m_clear = new QToolButton(search);
    m_clear->setObjectName(QStringLiteral("quickOpenClear"));
    m_clear->setAutoRaise(true);
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setAccessibleName(QStringLiteral("Clear"));
    m_clear->setCursor(Qt::PointingHandCursor);
    // A click on the button must not take the keyboard from the search field.
    m_clear->setFocusPolicy(Qt::NoFocus);
    auto paintClear = [this] {
        m_clear->setIcon(QIcon(Symbols::pixmap(QStringLiteral("xmark.circle.fill"),
                                               currentPalette().textFaint, kIconPoints)));
    };
    paintClear();
    followTheme(m_clear, paintClear);
    // The field starts empty and textChanged comes only with a change, so the first state is set
    // by hand.
    m_clear->hide();
    searchRow->addWidget(m_clear);
    column->addWidget(search);
    column->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, this));

    m_content = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("quickOpenList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The host's size is set by rebuild() and placeRows(); a resizable area would override the
    // height that stands for the unbuilt rows.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    SlimScrollBars::apply(m_scroll);
    // The host is as tall as every row would make it; rows exist only where the viewport
    // shows them, so a list of ten thousand builds a dozen.
    m_rowsHost = new QWidget;
    m_rowsHost->setAutoFillBackground(false);
    m_scroll->setWidget(m_rowsHost);
    // A resize can reveal more rows without any scrolling, so the viewport is watched as well as
    // the scroll bar.
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &NativeQuickOpenPanel::placeRows);
    m_content->addWidget(m_scroll);

    auto* empty = new QWidget(m_content);
    empty->setObjectName(QStringLiteral("quickOpenEmpty"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    emptyColumn->setSpacing(Spacing::xs);
    m_emptyTitle =
        new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::headline),
                        Role::Text, empty);
    m_emptyTitle->setWordWrap(true);
    m_emptyDetail =
        new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                        Role::TextDim, empty);
    m_emptyDetail->setWordWrap(true);
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addWidget(m_emptyDetail);
    emptyColumn->addStretch(1);
    // Added second, so this is page 1 of the stack and the list is page 0; rebuild() switches by
    // these numbers.
    m_content->addWidget(empty);
    column->addWidget(m_content, 1);
    column->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, this));

    auto* footer = new QWidget(this);
    footer->setFixedHeight(kFooterHeight);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(Spacing::l, 0, Spacing::l, 0);
    footerRow->setSpacing(Spacing::l);
    footerRow->addWidget(hint(QStringLiteral("\u2191\u2193 move"), footer));
    footerRow->addWidget(hint(QStringLiteral("\u23ce open"), footer));
    footerRow->addWidget(hint(QStringLiteral("esc close"), footer));
    footerRow->addStretch(1);
    m_count = hint(QString(), footer);
    m_count->setObjectName(QStringLiteral("quickOpenCount"));
    footerRow->addWidget(m_count);
    column->addWidget(footer);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        // Set before rebuild(), because the rows take their selected state from it as they are
        // built. A new query starts again at its best match.
        m_highlighted = 0;
        rebuild();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &NativeQuickOpenPanel::openHighlighted);
    // Clearing the field emits textChanged, so the list, the highlight and the button follow from
    // the handler above.
    connect(m_clear, &QToolButton::clicked, m_field, &QLineEdit::clear);
    // A background refresh while the panel is up: the list follows, the highlight stays.
    connect(&app, &AppModel::workspacesChanged, this, [this] {
        prepare();
        rebuild();
    });
    followTheme(this);
    prepare();
    rebuild();
}

QString NativeQuickOpenPanel::query() const {
    return m_field->text();
}

// Replaces the list that m_results points into, so rebuild() must follow before listed() is used
// again.
void NativeQuickOpenPanel::prepare() {
    m_search = NativeSearch::Prepared(m_app.workspaces());
}

QStringList NativeQuickOpenPanel::listedIds() const {
    QStringList out;
    out.reserve(qsizetype(m_results.size()));
    for (qsizetype i = 0; i < qsizetype(m_results.size()); ++i)
        out << listed(i).id;
    return out;
}

int NativeQuickOpenPanel::builtRowCount() const {
    return int(m_built.size());
}

// Ranks afresh and starts over with no rows. The results, the time and the emptied map must be in
// place before the host is resized, since a shrinking host can move the scroll bar and so call
// placeRows() from within.
void NativeQuickOpenPanel::rebuild() {
    m_results = m_search.order(query());
    // Read once for each rebuild, so rows built later by scrolling judge their state at the same
    // moment as those already shown.
    m_now = m_clock.now();
    // Every row shows another workspace now: none is kept.
    for (NativeWorkspaceRow* row : std::as_const(m_built))
        delete row;
    m_built.clear();
    const qsizetype n = qsizetype(m_results.size());
    // Three rows need three pitches less the one gap after the last, plus the padding above and
    // below. An empty list has no height.
    const int height =
        n == 0 ? 0 : 2 * Spacing::xs + int(n) * rowPitch() - kNativeQuickOpenPanelRowSpacing;
    m_rowsHost->resize(m_scroll->viewport()->width(), height);
    if (n == 0) {
        // Tells an organisation without workspaces from a query that matches none of them.
        if (m_search.workspaces().isEmpty()) {
            m_emptyTitle->setText(QStringLiteral("No workspaces in this organisation yet."));
            m_emptyDetail->setText(
                QStringLiteral("Press Ctrl+Shift+N to create one, or create it from the web app "
                               "and open it here."));
        } else {
            m_emptyTitle->setText(QStringLiteral("Nothing matches \u201c%1\u201d.").arg(query()));
            m_emptyDetail->setText(
                QStringLiteral("Varnu searches names, projects, branches, hosts and paths \u2014 "
                               "try a shorter piece of one."));
        }
        m_content->setCurrentIndex(1);
        m_count->clear();
        m_count->hide();
    } else {
        m_content->setCurrentIndex(0);
        m_count->setText(QStringLiteral("%1 of %2").arg(n).arg(m_search.workspaces().size()));
        m_count->show();
    }
    placeRows();
    // Does not scroll, so a background refresh leaves the list where it is as far as its new
    // height allows.
    showHighlight(false);
}

void NativeQuickOpenPanel::placeRows() {
    const qsizetype n = qsizetype(m_results.size());
    const int width = m_scroll->viewport()->width();
    // Rows are laid out to the viewport's width, so the host follows it; its height belongs to
    // rebuild().
    if (m_rowsHost->width() != width)
        m_rowsHost->resize(width, m_rowsHost->height());
    // Both edges are measured from the first row's top, which lies Spacing::xs below the host's.
    // Right at the start this is slightly negative, and the lower limit on the first row absorbs
    // that.
    const int top = m_scroll->verticalScrollBar()->value() - Spacing::xs;
    const int bottom = top + m_scroll->viewport()->height();
    // One row beyond each edge, so a step of the arrows never shows a gap.
    const qsizetype first = std::max<qsizetype>(0, top / rowPitch() - 1);
    // With a pitch of 40, say, edges at 100 and 400 give rows 1 to 11: 100 / 40 - 1 and 400 / 40 +
    // 1, cut to the list. With no results the last is -1, and nothing is built.
    const qsizetype last = std::min<qsizetype>(n - 1, bottom / rowPitch() + 1);
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (it.key() < first || it.key() > last) {
            delete it.value();
            // Erasing returns the next entry, so the loop steps forward only when a row is kept.
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    for (qsizetype i = first; i <= last; ++i) {
        // Looking up a missing key inserts a null pointer, and the reference lets the new row be
        // stored straight into the map.
        NativeWorkspaceRow*& row = m_built[i];
        if (!row) {
            const Workspace& workspace = listed(i);
            // The click handler holds its own copy of the id rather than the row's place, which
            // means another workspace after a new ranking.
            const QString id = workspace.id;
            row = new NativeWorkspaceRow(
                workspace.name, subtitle(workspace, m_now),
                dotRole(WorkspaceRowModel::signal(workspace, m_now)), i == m_highlighted,
                workspace.e2eEnabled, [this, id] { open(id); }, m_rowsHost);
            row->setObjectName(QStringLiteral("quickOpenRow"));
            row->setProperty("workspaceId", id);
            // The search field keeps the keyboard; the arrows move the highlight.
            row->setFocusPolicy(Qt::NoFocus);
            // A child added to a parent already on screen stays hidden until it is shown.
            row->show();
        }
        // Also done for rows that were kept, since the width may have changed.
        row->setGeometry(Spacing::xs, Spacing::xs + int(i) * rowPitch(), width - 2 * Spacing::xs,
                         NativeWorkspaceRow::kHeight);
    }
}

// Updates only the rows that exist; one built later gets its selected state in placeRows(). When
// asked to scroll, it does nothing further if the highlight lies outside the results.
void NativeQuickOpenPanel::showHighlight(bool scroll) {
    for (auto it = m_built.begin(); it != m_built.end(); ++it)
        it.value()->setSelected(it.key() == m_highlighted);
    if (!scroll || m_highlighted < 0 || m_highlighted >= qsizetype(m_results.size()))
        return;
    // The highlighted row in the middle of the list, as far as the list scrolls.
    const int centre = Spacing::xs + m_highlighted * rowPitch() + NativeWorkspaceRow::kHeight / 2 -
                       m_scroll->viewport()->height() / 2;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Near either end the centred position falls outside the bar's range, so the clamp lets the
    // first and last rows sit off centre. A changed value calls placeRows(), which builds the
    // highlighted row if it was out of view.
    bar->setValue(std::clamp(centre, bar->minimum(), bar->maximum()));
}

void NativeQuickOpenPanel::move(int delta) {
    const qsizetype count = qsizetype(m_results.size());
    if (count == 0)
        return;
    // With five results, one step down from 4 is clamped back to 4, and one step up from 0 stays
    // at 0.
    m_highlighted = int(std::clamp<qsizetype>(m_highlighted + delta, 0, count - 1));
    showHighlight(true);
}

void NativeQuickOpenPanel::openHighlighted() {
    // Return can arrive with nothing listed, and a refresh may leave fewer results than the
    // highlight's place; neither opens anything.
    if (m_highlighted < 0 || m_highlighted >= qsizetype(m_results.size()))
        return;
    open(listed(m_highlighted).id);
}

void NativeQuickOpenPanel::open(const QString& id) {
    // The callbacks may take the panel down.
    const auto onDismiss = m_onDismiss;
    if (m_onOpen)
        m_onOpen(id);
    // Uses the local copy, so no member is read once the first callback has run.
    if (onDismiss)
        onDismiss();
}

bool NativeQuickOpenPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeRows();
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Down:
                move(1);
                // Returning true keeps the key from the field, so the arrows never act on its text
                // cursor.
                return true;
            case Qt::Key_Up:
                move(-1);
                return true;
            case Qt::Key_Escape:
                if (m_onDismiss)
                    m_onDismiss();
                return true;
            // All other keys go on to the field; Return comes back through its returnPressed
            // signal.
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NativeQuickOpenPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), currentPalette().bgSoft);
}

void NativeQuickOpenPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Typing can start as soon as the panel appears, with no click into the field.
    m_field->setFocus(Qt::OtherFocusReason);
}

}  // namespace varnu
