/*
 * Builds a remote file browser's panel and keeps its widgets in step with a FilesModel that it
 * makes when it is first shown. Clicks, shortcuts and list signals call the model, the model's
 * changed signal runs refresh(), and refresh() rewrites the bar, the list pane, the preview pane
 * and the status line from the model's state. AppModel changes take another path: they update the
 * stored workspace, and a new context goes to the model only if it differs from the last one. The
 * callbacks test m_model when they run, because they are connected before it exists. Width matters
 * too, as fitWidth() switches between a side by side and a stacked arrangement of the same
 * widgets.
 */
#include "features/files/ui/FilesBrowser.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/BillingSpinner.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/IconButton.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/ScrollPage.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/files/FilesCalls.h"
#include "features/files/FilesPanePresentation.h"
#include "features/files/ui/FilesCrumbBar.h"
#include "features/files/ui/FilesListView.h"
#include "features/files/ui/FilesTextView.h"
#include "platform/ui/Symbols.h"
#include "state/AppModel.h"

namespace varnu {

namespace {

namespace P = FilesPanePresentation;
using Buttons = std::vector<std::pair<QString, std::function<void()>>>;

constexpr int kFilterWidth = 150;
constexpr int kStatusHeight = 24;
constexpr int kListMinWidth = 260;
constexpr int kListIdealWidth = 360;
constexpr int kPreviewMinWidth = 300;
// The list and the preview side by side, their divider between them.
constexpr int kFilesSideBySideWidth = kListMinWidth + 1 + kPreviewMinWidth;
constexpr int kFilesIconSide = 24;
constexpr qreal kFilesIconPoints = 13;

// The browser's symbol buttons: 24 square, 13 pt in textMid, with a hover wash.
IconButton* filesIconButton(const QString& symbol, const QString& help, QWidget* parent) {
    return new IconButton(symbol, kFilesIconPoints, Role::TextMid, help,
                          QSize(kFilesIconSide, kFilesIconSide), IconButton::Wash::rounded, parent);
}

// Reads the palette at each paint and stores no colour, so a repaint is enough to bring it up to
// date after a theme change.
class QuietBar final : public QWidget {
public:
    explicit QuietBar(QWidget* parent) : QWidget(parent) { followTheme(this); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), currentPalette().bgQuiet);
    }
};

ThemedLabel* label(const QString& text, const QFont& font, Role role, QWidget* parent,
                   bool wrap = false) {
    auto* l = new ThemedLabel(text, font, role, parent);
    // Failure text and notes pass through here. With QLabel's automatic format, a string that
    // holds tags would be laid out as markup instead of being shown as written.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

void clear(QWidget* page) {
    QLayout* layout = page->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();  // gone from the screen now, freed once the event loop turns
            // The click that led to this rebuild may have come from a button on this very page,
            // and deleting it at once would destroy the sender while its signal is still being
            // delivered.
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller. Deleting a widget's item does not delete the
        // widget, which is why the two are released separately.
        delete item;
    }
}

// The sort menu shows these titles as they are, and refresh() puts them in lower case for the
// button's label, as in "Sort by modified".
QString sortTitle(FilesSort sort) {
    switch (sort) {
        case FilesSort::name:
            return QStringLiteral("Name");
        case FilesSort::size:
            return QStringLiteral("Size");
        case FilesSort::modified:
            return QStringLiteral("Modified");
    }
    return {};
}

}  // namespace

// Builds the lasting widgets once, in the wide arrangement, inside a hidden body. There is no
// model yet: showEvent() makes it and then reveals the body. Until then the user's callbacks
// connected here find m_model null and do nothing, while m_workspace already follows AppModel.
FilesBrowser::FilesBrowser(std::shared_ptr<FilesCalls> calls, const AppModel& model, Clock& clock,
                           const Workspace& workspace, QWidget* parent, ModelFactory factory)
    : QWidget(parent), m_app(model), m_workspace(workspace), m_factory(std::move(factory)) {
    setObjectName(QStringLiteral("filesBrowser"));
    // Below the 561 that the two panes need side by side, so widths from 360 to 560 get the
    // stacked arrangement of fitWidth().
    setMinimumWidth(kNarrowWidth);
    if (!m_factory) {
        // Used when the caller gave no factory. The factory and both of the model's callbacks each
        // hold a share of `calls`, so it lives as long as the last of them. The clock is held by
        // reference only.
        m_factory = [calls = std::move(calls), &clock](const FilesModel::Context& c,
                                                       QObject* owner) {
            return new FilesModel(
                [calls](FilesRoute route, QString hostId, QString path) {
                    return calls->list(route, std::move(hostId), std::move(path));
                },
                [calls](QString hostId, QString path) {
                    return calls->read(std::move(hostId), std::move(path));
                },
                clock, c, owner);
        };
    }
    followTheme(this);
    auto* column = BareBox::columnOf(this, 0);
    m_body = new QWidget(this);
    m_body->hide();
    column->addWidget(m_body, 1);
    auto* body = BareBox::columnOf(m_body, 0);

    // The path bar.
    auto* bar = new QWidget(m_body);
    auto* barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m);
    barColumn->setSpacing(Spacing::s);
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::m);
    barColumn->addLayout(row);
    m_barRow = row;
    // In a narrow panel the tools after the crumbs go down to a row of their own.
    m_toolsRow = new QHBoxLayout;
    m_toolsRow->setSpacing(Spacing::m);
    // Stays the first item of the row. fitWidth() appends the tools after it, which pushes them to
    // the right edge.
    m_toolsRow->addStretch(1);
    barColumn->addLayout(m_toolsRow);
    m_back = filesIconButton(QStringLiteral("chevron.left"), QStringLiteral("Back"), bar);
    m_back->setObjectName(QStringLiteral("filesBack"));
    m_forward = filesIconButton(QStringLiteral("chevron.right"), QStringLiteral("Forward"), bar);
    m_forward->setObjectName(QStringLiteral("filesForward"));
    m_up = filesIconButton(QStringLiteral("chevron.up"), QStringLiteral("Enclosing folder"), bar);
    m_up->setObjectName(QStringLiteral("filesUp"));
    row->addWidget(m_back);
    row->addWidget(m_forward);
    row->addWidget(m_up);
    m_crumbs = new FilesCrumbBar(bar);
    connect(m_crumbs, &FilesCrumbBar::opened, this, [this](const QString& path) {
        if (m_model)
            m_model->navigate(path, true);
    });
    row->addWidget(m_crumbs, 1);
    m_projectFiles =
        new SheetButton(QStringLiteral("Project files"), SheetButton::Kind::secondary, bar);
    row->addWidget(m_projectFiles);
    m_filter = new QLineEdit(bar);
    m_filter->setObjectName(QStringLiteral("filesFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter"));
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    m_filter->setFixedWidth(kFilterWidth);
    colourTextInput(m_filter);
    followTheme(m_filter, [this] { colourTextInput(m_filter); });
    row->addWidget(m_filter);
    // Made without a help text, because refresh() gives it a label that names the current sort
    // key.
    m_sort = filesIconButton(QStringLiteral("arrow.up.arrow.down"), {}, bar);
    m_sort->setObjectName(QStringLiteral("filesSort"));
    row->addWidget(m_sort);
    m_refresh = filesIconButton(QStringLiteral("arrow.clockwise"),
                                QStringLiteral("Refresh this folder"), bar);
    m_refresh->setObjectName(QStringLiteral("filesRefresh"));
    row->addWidget(m_refresh);
    body->addWidget(bar);
    body->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, m_body));

    m_notice = new QuietBar(m_body);
    auto* noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m);
    noticeRow->setSpacing(Spacing::m);
    noticeRow->addWidget(new SymbolView(QStringLiteral("lock.open"), 10, Role::TextDim, m_notice),
                         0, Qt::AlignTop);
    noticeRow->addWidget(
        label(QStringLiteral("Zero-knowledge workspace. Files are read through the control "
                             "plane in the clear — this pane is not end-to-end encrypted."),
              VarnuFont::regular(12), Role::TextMid, m_notice, true),
        1);
    body->addWidget(m_notice);
    auto* noticeRule = new BillingHairline(Qt::Horizontal, Role::BgLine, m_body);
    body->addWidget(noticeRule);
    m_notice->setVisible(workspace.e2eEnabled);
    noticeRule->setVisible(workspace.e2eEnabled);

    auto* split = new QSplitter(Qt::Horizontal, m_body);
    split->setObjectName(QStringLiteral("filesSplit"));
    m_split = split;
    // By default a drag of the divider can collapse a pane to nothing, even one with a minimum
    // width. This holds both panes to their minimums.
    split->setChildrenCollapsible(false);
    // This is the 1 counted in kFilesSideBySideWidth, so the two have to change together.
    split->setHandleWidth(1);
    auto* listPane = new QWidget(split);
    listPane->setMinimumWidth(kListMinWidth);
    auto* listColumn = BareBox::columnOf(listPane, 0);
    m_listBanner = new QWidget(listPane);
    m_listBanner->setObjectName(QStringLiteral("filesListBanner"));
    // The layout installs itself on the widget passed to it, so the pointer need not be kept.
    // fillNote() and fillFailure() fetch it through layout() and cast it to QVBoxLayout, so the
    // banner and both note pages must keep a layout of that type.
    new QVBoxLayout(m_listBanner);
    listColumn->addWidget(m_listBanner);
    m_listStack = new QStackedWidget(listPane);
    m_listNote = new QWidget;
    m_listNote->setObjectName(QStringLiteral("filesListNote"));
    new QVBoxLayout(m_listNote);
    m_listNotePage = ScrollPage::around(m_listNote, m_listStack);
    m_listStack->addWidget(m_listNotePage);
    m_list = new FilesListView(m_listStack);
    m_listStack->addWidget(m_list);
    listColumn->addWidget(m_listStack, 1);
    split->addWidget(listPane);

    auto* previewPane = new QWidget(split);
    previewPane->setMinimumWidth(kPreviewMinWidth);
    auto* previewColumn = new QVBoxLayout(previewPane);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    m_previewStack = new QStackedWidget(previewPane);
    m_previewNote = new QWidget;
    m_previewNote->setObjectName(QStringLiteral("filesPreviewNote"));
    new QVBoxLayout(m_previewNote);
    m_previewNotePage = ScrollPage::around(m_previewNote, m_previewStack);
    m_previewStack->addWidget(m_previewNotePage);
    m_previewText = new QWidget(m_previewStack);
    auto* textColumn = BareBox::columnOf(m_previewText, 0);
    auto* header = new QWidget(m_previewText);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m);
    headerRow->setSpacing(Spacing::m);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    // One line each, whatever the pane's width: the name loses its middle, the description
    // its end.
    m_previewName = new ElidedLabel(VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body),
                                    Role::Text, Qt::ElideMiddle, header);
    m_previewName->setObjectName(QStringLiteral("filesPreviewName"));
    m_previewMeta = new ElidedLabel(VarnuFont::monospace(TypeScale::caption), Role::TextDim,
                                    Qt::ElideRight, header);
    m_previewMeta->setObjectName(QStringLiteral("filesPreviewMeta"));
    titles->addWidget(m_previewName);
    titles->addWidget(m_previewMeta);
    headerRow->addLayout(titles, 1);
    auto* copyText = filesIconButton(QStringLiteral("doc.on.doc"),
                                     QStringLiteral("Copy the text shown here"), header);
    auto* copyPath = filesIconButton(QStringLiteral("link"),
                                     QStringLiteral("Copy the path on the agent"), header);
    headerRow->addWidget(copyText);
    headerRow->addWidget(copyPath);
    textColumn->addWidget(header);
    textColumn->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, m_previewText));
    m_text = new FilesTextView(m_previewText);
    textColumn->addWidget(m_text, 1);
    m_previewStack->addWidget(m_previewText);
    previewColumn->addWidget(m_previewStack);
    split->addWidget(previewPane);
    // QSplitter shares out the width it has in proportion to these numbers: 360 to 600 gives the
    // preview five eighths, within the panes' minimum widths.
    split->setSizes({kListIdealWidth, kPreviewMinWidth * 2});
    body->addWidget(split, 1);
    body->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, m_body));

    auto* status = new QuietBar(m_body);
    status->setFixedHeight(kStatusHeight);
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(Spacing::xl, 0, Spacing::xl, 0);
    statusRow->setSpacing(Spacing::m);
    const QFont mono = VarnuFont::monospace(TypeScale::caption);
    // Cut at its end in a narrow panel, never clipped: the tooltip holds all of it.
    m_identity = new ElidedLabel(mono, Role::TextDim, Qt::ElideRight, status);
    m_identity->setObjectName(QStringLiteral("filesIdentity"));
    // Its whole text when the line has room, cut when it has not: an elided label asks for
    // nothing by default, and beside the stretching route note it was given nothing.
    m_identity->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_host = label({}, mono, Role::TextDim, status);
    m_routeNote = label({}, VarnuFont::regular(11), Role::TextDim, status);
    m_routeNote->setObjectName(QStringLiteral("filesRouteNote"));
    m_counts = label({}, mono, Role::TextDim, status);
    m_counts->setObjectName(QStringLiteral("filesCounts"));
    statusRow->addWidget(m_identity);
    statusRow->addWidget(label(QStringLiteral("\u00b7"), mono, Role::TextFaint, status));
    statusRow->addWidget(m_host);
    statusRow->addWidget(m_routeNote, 1);
    statusRow->addWidget(m_counts);
    body->addWidget(status);

    // Turns a model method without arguments into a callback that looks m_model up when it runs,
    // not when it is connected. The method pointer is captured by value, since this constructor
    // has long returned by the time of a click.
    auto guarded = [this](void (FilesModel::*op)()) {
        return [this, op] {
            if (m_model)
                (m_model->*op)();
        };
    };
    // Shared by the button and Alt+Up. The shortcut is not stopped by the button being disabled,
    // so a folder without a parent has to be handled here, where it does nothing.
    auto up = [this] {
        if (m_model)
            if (const auto parent = m_model->parent())
                m_model->navigate(*parent, true);
    };
    connect(m_back, &QAbstractButton::clicked, this, guarded(&FilesModel::goBack));
    connect(m_forward, &QAbstractButton::clicked, this, guarded(&FilesModel::goForward));
    connect(m_up, &QAbstractButton::clicked, this, up);
    connect(m_projectFiles, &QAbstractButton::clicked, this,
            guarded(&FilesModel::backToProjectRoute));
    connect(m_refresh, &QAbstractButton::clicked, this, guarded(&FilesModel::refresh));
    connect(m_sort, &QAbstractButton::clicked, this, [this] { openSortMenu(); });
    // textEdited comes from the user's typing alone. textChanged would also fire for the setText()
    // in refresh() and send the model's own filter back to it.
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->setFilter(text);
    });
    // The history keys of a browser, while the focus is anywhere inside the panel.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::ALT | Qt::Key_Left), guarded(&FilesModel::goBack)},
        {QKeySequence(Qt::ALT | Qt::Key_Right), guarded(&FilesModel::goForward)},
        {QKeySequence(Qt::ALT | Qt::Key_Up), up},
    };
    for (const auto& [sequence, run] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, run);
    }
    connect(m_list, &FilesListView::activated, this, [this](const FSEntry& entry) {
        if (m_model)
            m_model->activate(entry);
    });
    connect(m_list, &FilesListView::selected, this, [this](const QString& name) {
        if (!m_model)
            return;
        // selectionChanged() takes no argument, so the new name has to be in the model before it
        // is called.
        m_model->setSelection(name);
        m_model->selectionChanged();
    });
    // Looks at the preview phase at the moment of the click. While nothing is selected, or a file
    // is loading, refused or failed, there is no FilesPreview and the clipboard keeps what it had.
    connect(copyText, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            if (const auto* p = std::get_if<FilesPreview>(&m_model->previewPhase()))
                QGuiApplication::clipboard()->setText(p->text);
    });
    connect(copyPath, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            if (const auto* p = std::get_if<FilesPreview>(&m_model->previewPhase()))
                QGuiApplication::clipboard()->setText(p->path);
    });
    connect(&model, &AppModel::changed, this, [this] {
        // Takes a fresh copy of this workspace, matched by id. If the list no longer holds it, the
        // last copy stays in use.
        for (const Workspace& w : m_app.workspaces()) {
            if (w.id == m_workspace.id)
                m_workspace = w;
        }
        // Has to come after the loop, since the context is derived from m_workspace. The
        // comparison keeps changes that leave this context as it was from reaching the model, and
        // before the first show there is no model to tell.
        const FilesModel::Context now = currentContext();
        if (m_model && now != m_lastContext) {
            m_lastContext = now;
            m_model->update(now);
        }
    });
}

// Worked out anew at each call from the stored workspace and from who the caller is on its agent
// host, so it is as recent as m_workspace.
FilesModel::Context FilesBrowser::currentContext() const {
    return FilesModel::Context::of(m_workspace, m_app.youAre(m_workspace.agentHostId));
}

// Makes the model on the first show and returns early on later ones, so hiding the panel and
// showing it again keeps the same model with its folder and history. The browser passes itself to
// the factory as the model's parent.
void FilesBrowser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_model)
        return;
    // Stored before the model is made, so that the AppModel handler has the context the model
    // started with to compare against.
    m_lastContext = currentContext();
    m_model = m_factory(m_lastContext, this);
    // Connected before start(), so a change signalled during the start is not missed.
    connect(m_model, &FilesModel::changed, this, [this] { refresh(); });
    m_body->show();
    m_model->start(m_lastContext);
    // Fills the widgets straight away, without relying on start() to signal a change.
    refresh();
}

void FilesBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitWidth();
}

void FilesBrowser::fitWidth() {
    // Narrower than the list and the preview side by side, the panel stacks them, and its
    // tools take a row of their own under the crumbs: the panel gives way before the page
    // beside it does.
    const bool narrow = width() < kFilesSideBySideWidth;
    // Resizing calls this again and again, but only crossing the limit goes further: 260 + 1 + 300
    // makes 561, so 560 is narrow and 561 is wide. Without this return, each resize would reset a
    // divider the user had dragged. m_narrow starts false to match the wide arrangement built by
    // the constructor.
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    QHBoxLayout* from = narrow ? m_barRow : m_toolsRow;
    QHBoxLayout* to = narrow ? m_toolsRow : m_barRow;
    // Each tool is appended in turn, so this list sets their order in either row and should match
    // the order in the constructor. The history buttons and the crumbs never move, which keeps
    // them ahead of the tools when these come back.
    for (QWidget* tool : {static_cast<QWidget*>(m_projectFiles), static_cast<QWidget*>(m_filter),
                          static_cast<QWidget*>(m_sort), static_cast<QWidget*>(m_refresh)}) {
        from->removeWidget(tool);
        to->addWidget(tool);
    }
    m_split->setOrientation(narrow ? Qt::Vertical : Qt::Horizontal);
    // Sizes run along the splitter's orientation, so the old widths mean nothing as heights. Equal
    // weights split the stacked panes in half, and the wide case goes back to the constructor's
    // 360 to 600.
    m_split->setSizes(narrow ? QList<int>{1, 1}
                             : QList<int>{kListIdealWidth, kPreviewMinWidth * 2});
}

void FilesBrowser::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), currentPalette().bgSoft);
}

void FilesBrowser::openSortMenu() {
    if (!m_model)
        return;
    auto* menu = new QMenu(this);
    // The menu is a child of the browser and a new one is made for each click. Without this they
    // would pile up until the browser itself is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (FilesSort key : {FilesSort::name, FilesSort::size, FilesSort::modified}) {
        QString title = sortTitle(key);
        // The arrow marks the current key and its direction. It needs no updating, since the menu
        // is built afresh each time.
        if (key == m_model->sort())
            title +=
                m_model->sortAscending() ? QStringLiteral(" \u2191") : QStringLiteral(" \u2193");
        menu->addAction(title, this, [this, key] {
            if (!m_model)
                return;
            // Choosing the current key flips its direction, while a new key starts in its own:
            // name ascending, size and modified descending. From name ascending, choosing Size
            // gives size descending, and choosing it again gives size ascending.
            if (key == m_model->sort()) {
                m_model->setSortAscending(!m_model->sortAscending());
            } else {
                m_model->setSort(key);
                m_model->setSortAscending(key == FilesSort::name);
            }
        });
    }
    // Opens at the button's lower left corner. popup() returns at once, so the actions run later
    // from the event loop and check m_model for themselves.
    menu->popup(m_sort->mapToGlobal(QPoint(0, m_sort->height())));
}

void FilesBrowser::refreshCrumbs() {
    m_crumbs->setCrumbs(FilesPath::crumbs(m_model->path()), m_model->isGitRepo(),
                        [this](const FilesCrumb& crumb) { return m_model->canOpen(crumb); });
}

// Rebuilds the page as centred text and buttons between two equal stretches, which hold them at
// mid-height. The upper stretch is item 0 and the headline item 1, an order refreshListPane()
// counts on when it inserts its spinner.
void FilesBrowser::fillNote(QWidget* page, const QString& text, const QString& secondary,
                            const Buttons& buttons) {
    clear(page);
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    // Set at each fill, because fillFailure() gives the same layout other margins and clear()
    // leaves margins alone.
    column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    column->addStretch(1);
    auto* headline = label(text, VarnuFont::regular(13), Role::TextMid, page, true);
    headline->setAlignment(Qt::AlignHCenter);
    column->addWidget(headline);
    if (!secondary.isEmpty()) {
        auto* second = label(secondary, VarnuFont::regular(12), Role::TextDim, page, true);
        second->setAlignment(Qt::AlignHCenter);
        column->addWidget(second);
    }
    for (const auto& [title, run] : buttons) {
        auto* button = new SheetButton(title, SheetButton::Kind::secondary, page);
        connect(button, &QAbstractButton::clicked, this, run);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

// Lays a failure out from the top down and adds no stretch below it. As a banner it therefore
// takes just the height it needs, while callers that give it a whole page add the stretch
// themselves.
void FilesBrowser::fillFailure(QWidget* page, const FilesFailure& failure, const Buttons& buttons) {
    clear(page);
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    column->setContentsMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m);
    column->setSpacing(Spacing::m);
    // A failure that waits on the user is shown as a warning and a refusal as a danger. Any other
    // tone keeps the neutral text colour.
    const Role tone = failure.tone == FilesFailure::Tone::waitingOnYou ? Role::Warning
                      : failure.tone == FilesFailure::Tone::refused    ? Role::Danger
                                                                       : Role::TextMid;
    auto* headline =
        label(failure.headline, VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body), tone,
              page, true);
    headline->setObjectName(QStringLiteral("filesFailureHeadline"));
    column->addWidget(headline);
    column->addWidget(label(failure.action, VarnuFont::regular(12), Role::TextMid, page, true));
    // The detail may be absent or present but empty. Either way no label is added, so no blank
    // line is left under the action.
    if (failure.detail && !failure.detail->isEmpty()) {
        auto* detail = label(*failure.detail, VarnuFont::monospace(TypeScale::caption),
                             Role::TextDim, page, true);
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(detail);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::m);
    for (const auto& [title, run] : buttons) {
        auto* button = new SheetButton(title, SheetButton::Kind::secondary, page);
        connect(button, &QAbstractButton::clicked, this, run);
        row->addWidget(button);
    }
    row->addStretch(1);
    column->addLayout(row);
}

// Takes the action as an int, because the header does not name P::Action. refreshListPane() casts
// the other way when it makes the buttons, so the values have to survive the round trip unchanged.
void FilesBrowser::runAction(int action) {
    if (!m_model)
        return;
    switch (P::Action(action)) {
        case P::Action::tryAgain:
            m_model->refresh();
            break;
        case P::Action::browseHost:
            m_model->switchToHostRoute();
            break;
        case P::Action::homeFolder:
            // Goes to the empty path, and only on the host route. On another route this action
            // does nothing.
            if (m_model->route() == FilesRoute::host)
                m_model->navigate(QString(), true);
            break;
        case P::Action::back:
            m_model->goBack();
            break;
    }
}

// Shows a failure in one of two places. If entries are still held, it goes in a banner above them
// and they stay usable, otherwise it can fill the pane as a note. The buttons are made first
// because both places use the same ones.
void FilesBrowser::refreshListPane() {
    Buttons buttons;
    if (m_model->failure()) {
        // The action is copied into the callback, since `b` is gone once the loop moves on.
        for (const P::ActionButton& b : P::actions(*m_model, *m_model->failure()))
            buttons.emplace_back(b.title, [this, a = int(b.action)] { runAction(a); });
    }
    const bool banner = m_model->failure() && !m_model->entries().empty();
    m_listBanner->setVisible(banner);
    if (banner)
        fillFailure(m_listBanner, *m_model->failure(), buttons);
    const std::optional<P::Note> note = P::listNote(*m_model);
    if (!note) {
        // No note means there is something to list, so the view gets the filtered entries with the
        // sort, the folder they were listed from and the selection.
        m_list->setEntries(m_model->visibleEntries(), m_model->sort(), m_model->listedPath(),
                           m_model->selection());
        m_listStack->setCurrentWidget(m_list);
        return;
    }
    // The note carries just a flag and the text comes from the model's failure, so the flag may be
    // set only while the model has one.
    if (note->failure) {
        fillFailure(m_listNote, *m_model->failure(), buttons);
        static_cast<QVBoxLayout*>(m_listNote->layout())->addStretch(1);
    } else if (note->waiting) {
        fillNote(m_listNote, note->text, {}, {{QStringLiteral("Stop waiting"), [this] {
                                                   if (m_model)
                                                       m_model->stopWaiting();
                                               }}});
        // Index 1 lies between the upper stretch and the headline of fillNote(), so the spinner
        // appears above the text. It has to be inserted after the fill, which empties the page
        // first.
        static_cast<QVBoxLayout*>(m_listNote->layout())
            ->insertWidget(1, new BillingSpinner(m_listNote), 0, Qt::AlignHCenter);
    } else {
        Buttons action;
        // Whatever its title says, a note's action runs tryAgain, which refreshes the model.
        if (note->action)
            action.emplace_back(*note->action, [this] { runAction(int(P::Action::tryAgain)); });
        fillNote(m_listNote, note->text, note->secondary, action);
    }
    m_listStack->setCurrentWidget(m_listNotePage);
}

void FilesBrowser::refreshPreviewPane() {
    const FilesModel::PreviewPhase& phase = m_model->previewPhase();
    if (const auto* preview = std::get_if<FilesPreview>(&phase)) {
        m_previewName->setFullText(preview->name);
        m_previewMeta->setFullText(P::meta(*preview));
        // refresh() runs at each change of the model, so text already in the view is not handed
        // over again. The key is the path followed by the size: /srv/a.txt with 120 bytes gives
        // /srv/a.txt120.
        const QString key = preview->path + QString::number(preview->bytes);
        if (key != m_shownPreviewPath) {
            m_shownPreviewPath = key;
            m_text->setText(preview->text);
        }
        m_previewStack->setCurrentWidget(m_previewText);
        return;
    }
    // With the key forgotten in the other phases, a file previewed again after one of them is set
    // anew, even if its path and size are the same.
    m_shownPreviewPath.clear();
    m_previewStack->setCurrentWidget(m_previewNotePage);
    if (std::holds_alternative<FilesModel::PreviewNone>(phase)) {
        fillNote(m_previewNote, QStringLiteral("Select a file to preview it."),
                 QStringLiteral("Folders open on a single click."), {});
    } else if (const auto* loading = std::get_if<FilesModel::PreviewLoading>(&phase)) {
        fillNote(m_previewNote, QStringLiteral("Reading ") + P::lastName(loading->path) + u'\u2026',
                 {}, {{QStringLiteral("Stop waiting"), [this] {
                           if (m_model)
                               m_model->stopPreviewWaiting();
                       }}});
    } else if (const auto* refused = std::get_if<FilesModel::PreviewRefused>(&phase)) {
        fillNote(m_previewNote, refused->refusal.headline, refused->refusal.explanation, {});
    } else if (const auto* failed = std::get_if<FilesModel::PreviewFailed>(&phase)) {
        Buttons retry;
        // A failure that cannot be retried gets no button. Otherwise the entry is looked up at the
        // click, and with nothing selected the click does nothing.
        if (failed->failure.retryable)
            retry.emplace_back(QStringLiteral("Try again"), [this] {
                if (m_model)
                    if (const auto entry = m_model->selectedEntry())
                        m_model->preview(*entry);
            });
        fillFailure(m_previewNote, failed->failure, retry);
        static_cast<QVBoxLayout*>(m_previewNote->layout())->addStretch(1);
    }
}

// Brings the widgets in line with the model, however small the change was. It runs for each
// changed signal and once from showEvent(), so what it does must be harmless to repeat.
void FilesBrowser::refresh() {
    if (!m_model)
        return;
    m_back->setEnabled(m_model->canGoBack());
    m_forward->setEnabled(m_model->canGoForward());
    m_up->setEnabled(bool(m_model->parent()));
    // The way back is offered only on the host route, and only if the workspace has a root path to
    // return to.
    m_projectFiles->setVisible(m_model->route() == FilesRoute::host &&
                               !m_model->context().rootPath.isEmpty());
    // QLineEdit::setText() moves the cursor to the end and drops the undo history. Skipping it
    // when the texts agree lets the user type in the middle of the filter undisturbed.
    if (m_filter->text() != m_model->filter())
        m_filter->setText(m_model->filter());
    // The header declares the button as a QAbstractButton. The cast holds because the constructor
    // makes it with filesIconButton().
    static_cast<IconButton*>(m_sort)->setLabel(QStringLiteral("Sort by ") +
                                               sortTitle(m_model->sort()).toLower());
    refreshCrumbs();
    refreshListPane();
    refreshPreviewPane();
    const FilesIdentity& who = m_model->context().identity;
    m_identity->setFullText(who.statusLine());
    m_identity->setToolTip(PlainToolTip::of(who.statusLine()));
    // An identity of any kind but mapped is shown in the warning colour, so that it stands out in
    // the status line.
    m_identity->setRole(who.kind == FilesIdentity::Kind::mapped ? Role::TextDim : Role::Warning);
    m_host->setText(m_model->context().hostLabel);
    m_routeNote->setText(m_model->routeNote() ? QStringLiteral("\u00b7 ") + *m_model->routeNote()
                                              : QString());
    // With no entries the count is left blank instead of reading as zero, for example before the
    // first listing arrives.
    m_counts->setText(m_model->entries().empty() ? QString() : P::counts(*m_model));
}

}  // namespace varnu
