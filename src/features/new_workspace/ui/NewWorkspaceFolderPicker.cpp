/*
 * Builds the folder picker of the new-workspace sheet and keeps its widgets in step with a
 * FolderPickerModel. Clicks and typing go to the model, whose changed signal leads back to
 * refresh(), the place where model state is written to the widgets. refresh() remembers the
 * listing and busy state it last showed and rebuilds chips, crumbs and rows only when one of them
 * differs; it then repairs the tab order and may move keyboard focus into the listing. The chosen
 * folder leaves through the pick callback, while the header, the Cancel button and Escape share
 * the cancel callback.
 */
#include "features/new_workspace/ui/NewWorkspaceFolderPicker.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/ClearLayout.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/Themed.h"
#include "design/ui/VarnuField.h"
#include "features/new_workspace/ui/NewWorkspaceControls.h"
#include "features/new_workspace/ui/NewWorkspaceLayout.h"
#include "platform/Cancellation.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
// Shared by both name panels, so their fields have the same width and their buttons start at the
// same x.
constexpr int kNameFieldWidth = 220;

const QString kReadOnlyTip = QStringLiteral(
    "You can open this folder, but you cannot create anything inside it. A workspace here would "
    "fail on its first write.");

// One row of the listing: icon, name, an optional read-only mark, a chevron for folders.
class FolderRow final : public QAbstractButton {
public:
    // A file row gets neither the hand cursor nor keyboard focus. The read-only mark changes the
    // accessible name and the tooltip but does not stop a folder from opening.
    FolderRow(const QString& name, bool isDir, bool readOnly, QWidget* parent)
        : QAbstractButton(parent), m_dir(isDir), m_readOnly(readOnly) {
        setText(name);
        setAccessibleName(name + (readOnly ? QStringLiteral(", read-only") : QString()));
        setFixedHeight(NewWorkspaceFolderPicker::kRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // orderTabs() and focusListing() both test the focus policy, so NoFocus is what makes them
        // pass over file rows.
        setFocusPolicy(isDir ? Qt::StrongFocus : Qt::NoFocus);
        if (isDir)
            setCursor(Qt::PointingHandCursor);
        if (readOnly)
            setToolTip(kReadOnlyTip);
        followTheme(this);
    }

protected:
    // Return opens the folder that has focus, as Space and a click do; choosing a folder is
    // the footer button's work, so the key never travels on to the picker's default.
    void keyPressEvent(QKeyEvent* event) override {
        // With a modifier held, or on a file row, the key goes to the base class instead.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier && m_dir && isEnabled()) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The row is laid out from both ends: x moves right past the icon, `right` moves left past
        // the chevron and the mark, and the name gets what remains. In a writable file row 300
        // wide, x ends at 12 + 14 + 8 = 34 and right stays at 288, which leaves 254 for the name.
        qreal x = 12;
        const qreal icon = Symbols::boxSide(11);
        Symbols::paint(p, QRectF(x, (height() - icon) / 2, 14, icon),
                       m_dir ? QStringLiteral("folder") : QStringLiteral("doc"),
                       m_dir ? pal.textMid : pal.textFaint);
        x += 14 + 8;
        qreal right = width() - 12;
        // The chevron promises that a click opens something, so a row that is a file or is
        // disabled goes without it.
        if (m_dir && isEnabled()) {
            const qreal chevron = Symbols::boxSide(9);
            Symbols::paint(p, QRectF(right - chevron, (height() - chevron) / 2, chevron, chevron),
                           QStringLiteral("chevron.right"), pal.textFaint);
            right -= chevron + 8;
        }
        // Drawn after the chevron has taken its share of `right`, so the mark lands to its left.
        // The text is measured first because its width sets both its own position and the space
        // left for the name.
        if (m_readOnly) {
            const QFont small = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
            const qreal w = QFontMetricsF(small).horizontalAdvance(QStringLiteral("read-only"));
            p.setFont(small);
            p.setPen(pal.textDim);
            p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter,
                       QStringLiteral("read-only"));
            right -= w + 8;
        }
        const QFont font = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
        p.setFont(font);
        p.setPen(m_dir ? pal.text : pal.textDim);
        // A name too long for the remaining width is cut at its end with an ellipsis, so it cannot
        // run under the mark or the chevron.
        p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(font).elidedText(text(), Qt::ElideRight, right - x));
    }

private:
    // Picks the icon, the text colour and the chevron, and lets Return act as a click.
    bool m_dir;
    // Affects painting only; the row behaves like any other folder.
    bool m_readOnly;
};

// A root chip or a crumb: a plain text button.
class TextChip final : public QAbstractButton {
public:
    // `chip` chooses between the two looks: true gives a filled, bordered chip for a root, false
    // gives bare monospaced text for a crumb. `active` changes colours only and has no effect on
    // clicks.
    TextChip(const QString& label, bool chip, bool active, QWidget* parent)
        : QAbstractButton(parent), m_chip(chip), m_active(active) {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        followTheme(this);
    }
    // Return on a root chip or a crumb opens it, as on a folder row.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier && isEnabled()) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    // A chip has 16 of extra width, 8 on each side of its centred text; a crumb has 2. The added 1
    // makes up for int() cutting off the fraction: a text 40.6 wide in a chip gives 57.6, cut to
    // 57, which still covers the 56.6 needed.
    QSize sizeHint() const override {
        const QFontMetricsF fm(chipFont());
        return QSize(int(fm.horizontalAdvance(text()) + (m_chip ? 16 : 2) + 1),
                     int(fm.height() + (m_chip ? 6 : 0)));
    }
    // Used for both measuring and painting. If the two fonts differed, the size hint would no
    // longer fit the drawn text.
    QFont chipFont() const {
        return m_chip ? VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption)
                      : VarnuFont::monospace(TypeScale::caption);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_chip) {
            Shapes::fill(p, QRectF(rect()), Radius::control, m_active ? pal.selected : pal.bgQuiet);
            Shapes::strokeInside(p, QRectF(rect()), Radius::control, pal.border);
        }
        p.setFont(chipFont());
        p.setPen(m_active ? pal.text : pal.textMid);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    // True for a root chip, false for a crumb; it also selects the font and the padding.
    bool m_chip;
    bool m_active;
};

// The listing's box: a quiet fill with a border.
class ListingFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Shapes::fill(p, QRectF(rect()), Radius::box, currentPalette().bgQuiet);
        Shapes::strokeInside(p, QRectF(rect()), Radius::box, currentPalette().border);
    }
};

// A padded, dimmed line of text that stands among the rows, for an empty listing or a first load
// in progress. The colour is taken from the theme once, when the label is made.
QLabel* noteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Host names and notes are shown literally; by default QLabel guesses the format and would
    // render text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
    label->setContentsMargins(12, 12, 12, 12);
    QPalette qp = label->palette();
    qp.setColor(QPalette::WindowText, currentPalette().textDim);
    label->setPalette(qp);
    return label;
}

}  // namespace

// Takes ownership of the model and of both callbacks, either of which may be empty: each call
// tests for that first. The order at the end matters: the widgets must all exist before refresh()
// touches them, and the changed signal is connected before start() so that the first listing is
// not missed.
NewWorkspaceFolderPicker::NewWorkspaceFolderPicker(std::unique_ptr<FolderPickerModel> model,
                                                   OnPick onPick, OnCancel onCancel,
                                                   QWidget* parent)
    : QWidget(parent),
      m_model(std::move(model)),
      m_onPick(std::move(onPick)),
      m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("folderPicker"));
    resize(kSize);
    setMinimumSize(kSmallest);
    followTheme(this);
    // Stacks, from the top, the header, the content, the divider and the footer. The content is
    // the one with a stretch factor, so it takes up extra height.
    auto* outer = BareBox::columnOf(this, 0);
    m_header = new NWSheetHeader(
        QStringLiteral("Choose a folder on ") + m_model->input().hostName,
        [this] {
            if (m_onCancel)
                m_onCancel();
        },
        this);
    outer->addWidget(m_header);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    column->setSpacing(12);
    // The chip and crumb rows stay empty here; refresh() fills them when the listing changes.
    m_chips = new QWidget(content);
    m_chipsLayout = BareBox::rowOf(m_chips, 4);
    column->addWidget(m_chips);
    m_crumbs = new QWidget(content);
    m_crumbs->setFixedHeight(16);
    m_crumbsLayout = BareBox::rowOf(m_crumbs, 4);
    column->addWidget(m_crumbs);

    auto* frame = new ListingFrame(content);
    frame->setFixedHeight(kListingHeight);
    auto* frameLayout = new QVBoxLayout(frame);
    // One pixel on each side keeps the scroll area off the border that ListingFrame paints.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_scroll = new QScrollArea(frame);
    m_scroll->setObjectName(QStringLiteral("folderListing"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The rows take focus one by one and scroll into view as they do; the area itself would
    // be a stop in the tab order that shows nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Lets the rows' container follow the width of the viewport, so each row can stretch across
    // the box.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    SlimScrollBars::apply(m_scroll);
    m_rows = new QWidget;
    m_rowsLayout = BareBox::columnOf(m_rows, 0);
    // The scroll area takes ownership of m_rows, which was made without a parent. The call also
    // turns on the widget's background fill, so the fill has to be switched off after it, not
    // before.
    m_scroll->setWidget(m_rows);
    m_rows->setAutoFillBackground(false);  // the listing box's fill shows through
    frameLayout->addWidget(m_scroll);
    column->addWidget(frame);

    m_failure = new NWRule(content);
    m_failure->setObjectName(QStringLiteral("pickerFailure"));
    column->addWidget(m_failure);

    auto* toggles = new QHBoxLayout;
    toggles->setSpacing(8);
    m_newToggle = new NWButton(QStringLiteral("New folder"), NWButton::Kind::secondary, content);
    m_newToggle->setObjectName(QStringLiteral("newFolderToggle"));
    m_duplicateToggle =
        new NWButton(QStringLiteral("Duplicate this folder"), NWButton::Kind::secondary, content);
    m_duplicateToggle->setObjectName(QStringLiteral("duplicateToggle"));
    toggles->addWidget(m_newToggle);
    toggles->addWidget(m_duplicateToggle);
    toggles->addStretch(1);
    column->addLayout(toggles);
    // The handler changes no widget itself. The button titles and the panels follow from
    // creatingFolder() and duplicating() when refresh() next runs.
    connect(m_newToggle, &QAbstractButton::clicked, this, [this] { m_model->toggleNewFolder(); });
    connect(m_duplicateToggle, &QAbstractButton::clicked, this,
            [this] { m_model->toggleDuplicate(); });

    // Makes one name field, its action button and a hint below them. `field` and `button` are
    // references to the member pointers, which are set by the call; that is why object names and
    // connections come after it.
    auto makePanel = [content](const QString& placeholder, const QString& action,
                               const QString& hint, VarnuField*& field, NWButton*& button) {
        auto* panel = new QWidget(content);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        field = makeTextField(placeholder, false, panel);
        field->setFixedWidth(kNameFieldWidth);
        button = new NWButton(action, NWButton::Kind::primary, panel);
        line->addWidget(field);
        line->addWidget(button);
        line->addStretch(1);
        auto* stack = BareBox::columnOf(panel, 8);
        stack->addLayout(line);
        stack->addWidget(new NWHint(hint, panel));
        return panel;
    };
    m_newPanel = makePanel(QStringLiteral("folder-name"), QStringLiteral("Create"),
                           QStringLiteral("Created on ") + m_model->input().hostName +
                               QStringLiteral(" as your own UNIX user, inside the folder above. "
                                              "No slashes."),
                           m_newName, m_create);
    m_newName->setObjectName(QStringLiteral("newFolderName"));
    m_create->setObjectName(QStringLiteral("createFolder"));
    m_duplicatePanel = makePanel(
        QStringLiteral("copy-name"), QStringLiteral("Duplicate"),
        QStringLiteral("Copies this folder next to itself. A big tree can take longer than the "
                       "agent's 30-second answer window \u2014 if that happens the copy keeps "
                       "going, it just stops reporting."),
        m_duplicateName, m_duplicate);
    m_duplicateName->setObjectName(QStringLiteral("duplicateName"));
    m_duplicate->setObjectName(QStringLiteral("duplicateFolder"));
    column->addWidget(m_newPanel);
    column->addWidget(m_duplicatePanel);
    column->addStretch(1);
    // Each edit by the user is stored in the model, and refresh() later offers the model's name
    // back to the field. syncFieldText() skips equal text, so this round trip leaves the field
    // alone.
    connect(m_newName, &VarnuField::textEdited, this,
            [this](const QString& t) { m_model->setNewFolderName(t); });
    connect(m_duplicateName, &VarnuField::textEdited, this,
            [this](const QString& t) { m_model->setDuplicateName(t); });
    // The button loses focus as it is disabled for the request; once the new folder is
    // open, focus goes to its listing.
    connect(m_create, &QAbstractButton::clicked, this, [this] {
        // Read before the request starts, while the button can still hold focus. If it has none,
        // the flag becomes false and focus is left where it is when the folder loads.
        m_focusListingWhenLoaded = m_create->hasFocus();
        detach(m_model->createFolder(), "create folder");
    });
    connect(m_duplicate, &QAbstractButton::clicked, this, [this] {
        // Shares one flag with Create; the more recent click decides it, and refresh() uses it up.
        m_focusListingWhenLoaded = m_duplicate->hasFocus();
        detach(m_model->duplicateFolder(), "duplicate folder");
    });
    outer->addWidget(content, 1);

    // This widget draws nothing itself. paintEvent() finds it by its object name and fills its
    // area, so renaming it would make the line disappear.
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("pickerDivider"));
    outer->addWidget(divider);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(Spacing::xxl, Spacing::l, Spacing::xxl, Spacing::l);
    footer->setSpacing(8);
    // The path well has the stretch factor, so while visible it takes the spare width and keeps
    // the two buttons at the right edge.
    m_well = new NWPathWell(this);
    footer->addWidget(m_well, 1);
    footer->addSpacing(8);
    m_cancel = new NWButton(QStringLiteral("Cancel"), NWButton::Kind::secondary, this);
    m_cancel->setObjectName(QStringLiteral("pickerCancel"));
    m_use = new NWButton(QStringLiteral("Use this folder"), NWButton::Kind::primary, this);
    m_use->setObjectName(QStringLiteral("useFolder"));
    footer->addWidget(m_cancel);
    footer->addWidget(m_use);
    outer->addLayout(footer);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    // Return goes through the same method, so both ways of choosing a folder follow the same rule.
    connect(m_use, &QAbstractButton::clicked, this, &NewWorkspaceFolderPicker::pickCurrent);

    connect(m_model.get(), &FolderPickerModel::changed, this, &NewWorkspaceFolderPicker::refresh);
    // Brings the widgets to the state of a model that has not been started yet. While there is no
    // listing, the path well is hidden and the Use button is disabled.
    refresh();
    detach(m_model->start(), "folder picker first listing");
}

NewWorkspaceFolderPicker::~NewWorkspaceFolderPicker() = default;

// Asks the model for pickable() instead of passing on the current path: an enabled button means
// that a listing exists, but the model has the last word. An empty answer does nothing.
void NewWorkspaceFolderPicker::pickCurrent() {
    if (const auto folder = m_model->pickable(); folder && m_onPick)
        m_onPick(*folder);
}

// Gets the keys that the focused child did not accept. Folder rows, chips and crumbs handle plain
// Return themselves, so here it stands for the footer's primary button.
void NewWorkspaceFolderPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (m_onCancel)
            m_onCancel();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        // Return in a name field does nothing: Create and Duplicate start from their buttons.
        if (m_newName->hasFieldFocus() || m_duplicateName->hasFieldFocus())
            return;
        // Return obeys the same enabled state as the button. The key is used up either way and
        // does not reach the parent.
        if (m_use->isEnabled())
            pickCurrent();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Colours are read at each paint, so a theme change needs just a repaint. The search covers direct
// children, which is enough because the divider is a child of the picker itself.
void NewWorkspaceFolderPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette& pal = currentPalette();
    p.fillRect(rect(), pal.bgElev);
    for (QWidget* child :
         findChildren<QWidget*>(QStringLiteral("pickerDivider"), Qt::FindDirectChildrenOnly))
        p.fillRect(child->geometry(), pal.bgLine);
}

// Replaces the whole row of chips. It reads the model's current listing, so the highlighted chip
// is right only if this runs again after each change of folder.
void NewWorkspaceFolderPicker::rebuildChips() {
    clearLayout(m_chipsLayout);
    const std::vector<QString> roots = m_model->allRoots();
    // With fewer than two roots there is nothing to switch between, so the row is hidden.
    m_chips->setVisible(roots.size() >= 2);
    const auto& current = m_model->current();
    for (const QString& root : roots) {
        // The root that is the user's home directory is labelled "Home"; the tooltip still gives
        // its real path. Before the first listing no home is known, so the path itself is the
        // label.
        const bool home = current && current->homeDir == root;
        // The slash makes the prefix match whole folder names: with root /data, the path /data/x
        // is inside it, while /database is not.
        const bool active =
            current && (current->path == root || current->path.startsWith(root + u'/'));
        auto* chip = new TextChip(home ? QStringLiteral("Home") : root, true, active, m_chips);
        chip->setObjectName(QStringLiteral("root:") + root);
        chip->setToolTip(root);
        // The lambda copies `root`, since the vector it refers to is gone when this method
        // returns.
        connect(chip, &QAbstractButton::clicked, this,
                [this, root] { detach(m_model->load(root), "folder picker root"); });
        m_chipsLayout->addWidget(chip);
    }
    m_chipsLayout->addStretch(1);
}

// Makes one button for each part of the path, with a slash label between neighbours: three crumbs
// give two slashes, because the first has none before it.
void NewWorkspaceFolderPicker::rebuildCrumbs() {
    clearLayout(m_crumbsLayout);
    const auto crumbs = m_model->crumbs();
    for (size_t i = 0; i < crumbs.size(); ++i) {
        if (i > 0) {
            auto* slash = new QLabel(QStringLiteral("/"), m_crumbs);
            slash->setFont(VarnuFont::monospace(TypeScale::caption));
            QPalette qp = slash->palette();
            qp.setColor(QPalette::WindowText, currentPalette().textFaint);
            slash->setPalette(qp);
            m_crumbsLayout->addWidget(slash);
        }
        const bool last = i + 1 == crumbs.size();
        auto* crumb = new TextChip(crumbs[i].label, false, last, m_crumbs);
        crumb->setObjectName(QStringLiteral("crumb:") + crumbs[i].path);
        // The last crumb is the folder already open. It is drawn as active and disabled, so a
        // click cannot load the same folder again.
        crumb->setEnabled(!last);
        const QString path = crumbs[i].path;
        connect(crumb, &QAbstractButton::clicked, this,
                [this, path] { detach(m_model->load(path), "folder picker crumb"); });
        m_crumbsLayout->addWidget(crumb);
    }
    m_crumbsLayout->addStretch(1);
}

// Fills the listing in this order: the parent row, the entries as the model sorts them, then a
// note if one applies. The layout order is also what orderTabs() and focusListing() walk through.
void NewWorkspaceFolderPicker::rebuildRows() {
    clearLayout(m_rowsLayout);
    const auto& current = m_model->current();
    if (current && current->parent) {
        // Copied by value, because the model's listing can be replaced before or during the load
        // that a click starts.
        const QString parent = *current->parent;
        auto* up = new FolderRow(QStringLiteral(".."), true, false, m_rows);
        up->setObjectName(QStringLiteral("parentRow"));
        up->setToolTip(parent);
        connect(up, &QAbstractButton::clicked, this,
                [this, parent] { detach(m_model->load(parent), "folder picker parent"); });
        m_rowsLayout->addWidget(up);
    }
    for (const FSEntry& entry : m_model->sortedEntries()) {
        // A file does not get the mark, whatever its own `writable` says; its row cannot be opened
        // anyway.
        const bool readOnly = entry.isDir && entry.writable == false;
        auto* row = new FolderRow(entry.name, entry.isDir, readOnly, m_rows);
        row->setObjectName(QStringLiteral("entry:") + entry.name);
        if (entry.isDir) {
            // The full path is worked out while the row is built, so a click opens the folder this
            // row shows even if the model has since moved on.
            const QString path = m_model->join(entry.name);
            connect(row, &QAbstractButton::clicked, this,
                    [this, path] { detach(m_model->load(path), "folder picker open"); });
        } else {
            // Disabled, so it cannot be clicked and focusListing() passes over it.
            row->setEnabled(false);
        }
        m_rowsLayout->addWidget(row);
    }
    if (const auto note = m_model->emptyNote())
        m_rowsLayout->addWidget(noteLabel(*note, m_rows));
    // Shown during a load only while there is no listing at all. On later loads the old rows stay
    // visible until the new ones arrive.
    if (m_model->busy() && !current)
        m_rowsLayout->addWidget(noteLabel(
            QStringLiteral("Asking ") + m_model->input().hostName + QStringLiteral("\u2026"),
            m_rows));
    // Takes the spare height below, so a short listing stays at the top of the box.
    m_rowsLayout->addStretch(1);
}

// New chips, crumbs and rows join the end of the window's tab chain: put them back where
// they are seen, after the header and before the buttons under the listing.
void NewWorkspaceFolderPicker::orderTabs() {
    // The chain is tied to the last widget in the header that Tab can reach. If there is none, the
    // method returns and leaves the order as it was.
    QWidget* previous = nullptr;
    for (QWidget* w : m_header->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus)
            previous = w;
    if (!previous)
        return;
    for (QLayout* layout :
         {static_cast<QLayout*>(m_chipsLayout), static_cast<QLayout*>(m_crumbsLayout),
          static_cast<QLayout*>(m_rowsLayout)}) {
        for (int i = 0; i < layout->count(); ++i) {
            // A layout's stretch item has no widget, and slashes, notes and file rows do not take
            // Tab focus; all of these are skipped.
            QWidget* w = layout->itemAt(i)->widget();
            if (!w || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            // Each call places w directly after `previous`, so `previous` has to move along. With
            // header button H and chips A and B, the calls are (H, A) and then (A, B).
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

// The first folder of the listing below "..", or ".." when there is none.
void NewWorkspaceFolderPicker::focusListing() {
    QAbstractButton* target = nullptr;
    // The layout, not the children: the rows just replaced are still children until deleted.
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        auto* row = qobject_cast<QAbstractButton*>(m_rowsLayout->itemAt(i)->widget());
        if (!row || !(row->focusPolicy() & Qt::TabFocus) || !row->isEnabled())
            continue;
        // With rows "..", "lib" and "src", the target is first "..", then "lib", and the loop ends
        // there. With ".." followed by files alone, ".." remains the target.
        if (!target || target->objectName() == QLatin1String("parentRow"))
            target = row;
        if (row->objectName() != QLatin1String("parentRow"))
            break;
    }
    // A listing without any folder row leaves focus where it was.
    if (!target)
        return;
    // A row just added is shown by its layout a turn later, and a hidden widget takes no
    // focus.
    target->show();
    target->setFocus(Qt::TabFocusReason);
}

// Copies the model's state to the widgets. It can run at any time and as often as needed: the
// costly rebuild is guarded by a comparison, and the rest just sets values again.
void NewWorkspaceFolderPicker::refresh() {
    const FolderPickerModel& m = *m_model;
    const auto& current = m.current();
    // Read before the rebuild, which removes the row, chip or crumb that may hold focus.
    QWidget* focus = QApplication::focusWidget();
    // Rows are rebuilt only when what they show changes, so a click in them is never lost.
    if (current != m_shownListing || m.busy() != m_shownBusy) {
        // Opening a folder from the keyboard rebuilds the row that had focus: focus moves on
        // to the new listing instead of falling back to the top of the sheet. The first
        // listing takes focus the same way, so the keys work from the start.
        const bool focusInListing =
            focus && (m_rows->isAncestorOf(focus) || m_chips->isAncestorOf(focus) ||
                      m_crumbs->isAncestorOf(focus));
        // Must be worked out before m_shownListing is overwritten on the next line; afterwards it
        // would be false every time.
        const bool firstListing = current && !m_shownListing;
        m_shownListing = current;
        m_shownBusy = m.busy();
        // orderTabs() needs the new chips, crumbs and rows in their layouts, so it comes after all
        // three rebuilds, and focus moves last.
        rebuildChips();
        rebuildCrumbs();
        rebuildRows();
        orderTabs();
        // Focus in a name field or on a footer button meets neither condition, so a listing that
        // arrives late does not pull it away from the user.
        if (current && (focusInListing || (firstListing && (!focus || focus == m_header ||
                                                            m_header->isAncestorOf(focus)))))
            focusListing();
    }
    if (const auto& failure = m.failure()) {
        // The notice has two looks here: waiting keeps its tone, and any other tone is shown as
        // failed.
        m_failure->setNotice(failure->text,
                             failure->tone == Tone::waiting ? Tone::waiting : Tone::failed);
        m_failure->show();
    } else {
        m_failure->hide();
    }
    m_newToggle->setEnabled(current.has_value());
    m_newToggle->setTitle(m.creatingFolder() ? QStringLiteral("Cancel new folder")
                                             : QStringLiteral("New folder"));
    // A copy is made next to the folder, so there must be a parent to hold it; a folder without
    // one cannot be duplicated.
    m_duplicateToggle->setEnabled(current && current->parent);
    m_duplicateToggle->setTitle(m.duplicating() ? QStringLiteral("Cancel duplicate")
                                                : QStringLiteral("Duplicate this folder"));
    m_newPanel->setVisible(m.creatingFolder());
    m_duplicatePanel->setVisible(m.duplicating());
    // Needed for changes the user did not type, such as a name the model sets by itself.
    syncFieldText(m_newName, m.newFolderName());
    syncFieldText(m_duplicateName, m.duplicateName());
    m_create->setEnabled(m.canCreate());
    m_duplicate->setEnabled(m.canDuplicate());
    m_well->setVisible(current.has_value());
    if (current)
        m_well->setPath(current->path, FolderPickerModel::marks(*current));
    m_use->setEnabled(current.has_value());
    // A failed request drops the wish to move focus. Otherwise the flag would stay set and a
    // later, unrelated listing would take focus.
    if (m.failure())
        m_focusListingWhenLoaded = false;
    // The flag waits through the refreshes in between: focus moves once a listing is there, the
    // model is idle and both name panels are closed. It is cleared first, so this happens once for
    // each request.
    if (m_focusListingWhenLoaded && current && !m.busy() && !m.creatingFolder() &&
        !m.duplicating()) {
        m_focusListingWhenLoaded = false;
        focusListing();
    }
}

}  // namespace varnu
