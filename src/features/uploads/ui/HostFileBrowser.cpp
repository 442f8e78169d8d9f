/*
 * Shows one folder of the host at a time and turns a chosen entry into a quoted path at the
 * terminal. The model holds the listing, selection, loading flag and error; its changed signal
 * runs render(), which redraws the header, the root chips, the rows and the content area from that
 * state. Buttons and rows do not touch the widgets themselves: they ask the model to load or
 * select, or call type(), which inserts a path and closes the sheet. As render() runs for every
 * change, its helpers compare with what was last shown before rebuilding.
 */
#include "features/uploads/ui/HostFileBrowser.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/IconButton.h"
#include "design/ui/SheetButton.h"
#include "design/ui/ThemedLabel.h"
#include "features/files/FilesTypes.h"
#include "features/uploads/HostFileBrowserModel.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadText.h"
#include "features/uploads/ui/UploadControls.h"
#include "features/uploads/ui/UploadFileList.h"

namespace varnu {

namespace {
constexpr int kHostFileBrowserRowHeight = 24;
constexpr int kHostFileBrowserListPadY = 4;
}  // namespace

HostFileBrowser::HostFileBrowser(UploadCoordinator& coordinator, std::shared_ptr<FilesCalls> calls,
                                 std::function<void()> onClose, QWidget* parent)
    : FileListSheet(QStringLiteral("Files on ") + coordinator.workspace().agentHostHostname,
                    QStringLiteral("Inserts the path into the terminal. Nothing is copied."),
                    parent),
      m_coordinator(&coordinator),
      m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("hostFileBrowser"));
    const Workspace& workspace = coordinator.workspace();
    m_model = new HostFileBrowserModel(std::move(calls), workspace.agentHostId,
                                       workspace.agentHostHostname, this);
    QWidget* header = this->header();
    QVBoxLayout* headerColumn = this->headerColumn();
    m_up = uploadSymbolButton(QStringLiteral("arrow.up"), 12, Role::TextMid,
                              QStringLiteral("Up one level"), header);
    m_up->setObjectName(QStringLiteral("hostBrowserUp"));
    titleRow()->addWidget(m_up);
    m_chips = new QWidget(header);
    new QHBoxLayout(m_chips);
    m_chips->layout()->setContentsMargins(0, 0, 0, 0);
    m_chips->layout()->setSpacing(4);
    headerColumn->addWidget(m_chips);
    auto* pathRow = new QHBoxLayout;
    m_path = new ElidedLabel(VarnuFont::monospace(TypeScale::caption), Role::TextDim, Qt::ElideLeft,
                             header);
    m_path->setObjectName(QStringLiteral("hostBrowserPath"));
    pathRow->addWidget(m_path, 1);
    m_useFolder =
        new SheetButton(QStringLiteral("Use this folder"), SheetButton::Kind::secondary, header);
    m_useFolder->setObjectName(QStringLiteral("hostBrowserUseFolder"));
    m_useFolder->setToolTip(QStringLiteral("Insert this folder's path into the terminal"));
    pathRow->addWidget(m_useFolder);
    headerColumn->addLayout(pathRow);

    QWidget* footer = this->footer();
    QHBoxLayout* footerRow = this->footerRow();
    auto* cancel = new SheetButton(QStringLiteral("Cancel"), SheetButton::Kind::secondary, footer);
    cancel->setObjectName(QStringLiteral("hostBrowserCancel"));
    footerRow->addWidget(cancel);
    m_insert = new SheetButton(QStringLiteral("Insert path"), SheetButton::Kind::primary, footer);
    m_insert->setObjectName(QStringLiteral("hostBrowserInsert"));
    footerRow->addWidget(m_insert);

    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    connect(m_up, &QAbstractButton::clicked, this, [this] {
        // The top folder has no parent, and before the first listing there is nothing to go up
        // from.
        if (m_model->listing() && m_model->listing()->parent)
            m_model->load(m_model->listing()->parent, false);
    });
    // render() enables this button only while a listing with a path is at hand, and the
    // dereference relies on that.
    connect(m_useFolder, &QAbstractButton::clicked, this,
            [this] { type(m_model->listing()->path); });
    connect(m_insert, &QAbstractButton::clicked, this, [this] {
        // A selected entry can have an unusable name; pathOf() then gives nothing, and the click
        // types nothing and leaves the sheet open.
        if (const std::optional<FSEntry> entry = m_model->selectedEntry())
            if (const std::optional<QString> path = m_model->pathOf(*entry))
                type(*path);
    });
    m_list = new UploadFileList(kHostFileBrowserRowHeight, this);
    m_list->setObjectName(QStringLiteral("hostBrowserList"));
    m_list->setAccessibleName(QStringLiteral("Files"));
    // Stays hidden until renderContent() hands it to addList(); the one list serves every folder.
    m_list->hide();
    // A click (or the arrows) chooses an entry; a double click or Return opens a folder or
    // types a file's path.
    m_list->onPress = [this](int row) { m_model->select(m_sorted[std::size_t(row)].name); };
    m_list->onOpen = [this](int row) { open(row); };
    // Connected before the load below, so that no change is missed, and drawn once by hand so the
    // sheet has a state to show meanwhile.
    connect(m_model, &HostFileBrowserModel::changed, this, &HostFileBrowser::render);
    render();
    // The first load and the retry with nothing listed pass true; moves from a folder already
    // shown pass false.
    m_model->load(coordinator.browseStartPath(), true);
}

// Types the path only if the coordinator still exists, has a terminal to insert into and canType()
// accepts the text. The quoting makes the shell read a path with spaces as one argument, and the
// trailing space separates it from whatever is typed next.
void HostFileBrowser::type(const QString& path) {
    if (m_coordinator && m_coordinator->insertIntoTerminal && UploadText::canType(path))
        m_coordinator->insertIntoTerminal(UploadText::shellQuote(path) + u' ');
    // Comes last because closing may destroy this sheet, and with it the model that path may refer
    // into. Callers likewise do nothing after type().
    if (m_onClose)
        m_onClose();
}

void HostFileBrowser::open(int row) {
    // The row number is an index into m_sorted, so m_sorted and the list's rows must always be
    // replaced together, as showEntries() does.
    const FSEntry entry = m_sorted[std::size_t(row)];
    const std::optional<QString> path = m_model->pathOf(entry);
    // An entry with an unusable name has no path, so opening it does nothing.
    if (!path)
        return;
    if (entry.isDir)
        m_model->load(*path, false);
    else
        type(*path);
}

// Rebuilds the rows only when the folder's entries differ from those last used. Choosing another
// file in a folder of 500 leaves the 500 rows alone and just moves the selection. Without a
// listing the old rows are kept.
void HostFileBrowser::showEntries() {
    const auto& listing = m_model->listing();
    if (!listing)
        return;
    if (listing->entries != m_entries || m_list->count() != int(m_entries.size())) {
        // The unsorted entries are kept for the comparison above, since the listing arrives in the
        // host's order and m_sorted would not match it.
        m_entries = listing->entries;
        m_sorted = HostFileBrowserModel::sorted(m_entries);
        std::vector<UploadFileRow> rows;
        rows.reserve(m_sorted.size());
        for (const FSEntry& entry : m_sorted) {
            // A name that is not one plain name is listed as the host sent it, but nothing is
            // built from it: it is neither opened nor typed, and the row says why.
            const bool usable = m_model->pathOf(entry).has_value();
            UploadFileRow row;
            row.name = entry.name;
            row.usable = usable;
            row.symbol = !usable       ? QStringLiteral("exclamationmark.triangle")
                         : entry.isDir ? QStringLiteral("folder")
                                       : QStringLiteral("doc");
            row.symbolRole = usable ? Role::TextDim : Role::Warning;
            row.nameRole = usable ? Role::Text : Role::TextFaint;
            if (!usable) {
                // The tooltip takes its wording from the shared refusal for such names. The
                // unusable case is tested before the folder case, so a folder with a bad name is
                // also marked and noted.
                const FilesRefusal refusal = FilesRefusal::unsafeName(entry.name);
                row.toolTip = refusal.headline + u' ' + refusal.explanation;
                row.notes << UploadFileRow::Note{QStringLiteral("Unusable name")};
            } else if (!entry.isDir) {
                row.notes << UploadFileRow::Note{fileSizeText(entry.size)};
            }
            rows.push_back(std::move(row));
        }
        m_list->setRows(std::move(rows));
    }
    // A new choice repaints its row and the one it leaves, nothing else.
    m_list->select(m_model->selectedEntry() ? m_model->selectedName() : std::nullopt);
}

// Redraws everything from the model. showEntries() runs before renderContent(), so the list
// already holds the new folder's rows when it is put in place.
void HostFileBrowser::render() {
    const auto& listing = m_model->listing();
    const bool loading = m_model->loading();
    const bool hasParent = listing && listing->parent;
    m_up->setEnabled(!loading && hasParent);
    // Tint and tooltip follow the parent alone, not the loading flag: during a load the button is
    // disabled but does not claim that this is the top.
    m_up->setTint(hasParent ? Role::TextMid : Role::TextFaint);
    m_up->setToolTip(hasParent ? QStringLiteral("Up one level")
                               : QStringLiteral("This is the top of what you're allowed to "
                                                "browse on this agent"));
    m_path->setFullText(listing ? listing->path : QStringLiteral(" "));
    m_path->setToolTip(listing ? listing->path : QString());
    m_useFolder->setEnabled(!loading && listing && !listing->path.isEmpty());
    m_insert->setEnabled(m_model->selectedEntry().has_value());
    renderChips();
    showEntries();
    renderContent();
}

void HostFileBrowser::renderChips() {
    const auto& listing = m_model->listing();
    const bool loading = m_model->loading();
    Chips now;
    // With a single root there is nothing to switch between, so the chips stay empty and the strip
    // is hidden.
    if (listing && listing->roots.size() > 1)
        now = Chips{listing->roots, listing->path, listing->homeDir, loading};
    // m_chipsShown starts without a value, which differs even from empty chips. The first call
    // therefore gets past this test and hides the strip.
    if (m_chipsShown == now)
        return;
    m_chipsShown = now;
    // takeAt(0) returns null once the layout is empty. The closing stretch is an item without a
    // widget, for which the inner delete does nothing.
    while (QLayoutItem* old = m_chips->layout()->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    m_chips->setVisible(!now.roots.empty());
    if (now.roots.empty())
        return;
    for (const QString& root : now.roots) {
        // The added slash keeps sibling names apart: /srv/data2 starts with /srv/data but not with
        // /srv/data/, so the chip for /srv/data stays dim.
        const bool active = now.path == root || now.path.startsWith(root + u'/');
        auto* chip = new UploadTextButton(now.homeDir == root ? QStringLiteral("Home") : root,
                                          active ? Role::Text : Role::TextMid, m_chips);
        chip->setObjectName(QStringLiteral("hostBrowserRoot"));
        chip->setToolTip(root);
        chip->setEnabled(!loading);
        // The root is captured by value, because the local chips it comes from are gone by the
        // time of a click.
        connect(chip, &QAbstractButton::clicked, this,
                [this, root] { m_model->load(root, false); });
        m_chips->layout()->addWidget(chip);
    }
    // The constructor gave m_chips a QHBoxLayout, which the cast relies on; the stretch keeps the
    // chips to the left.
    static_cast<QHBoxLayout*>(m_chips->layout())->addStretch(1);
}

// Chooses between a full failure, the loading view and the folder, the last with a warning strip
// if a later load failed. contentChanges() gets the facts this choice depends on; while they are
// the same, the existing widgets stay, so a mere change of selection does not rebuild them.
void HostFileBrowser::renderContent() {
    const auto& listing = m_model->listing();
    const std::optional<QString>& error = m_model->errorText();
    const bool loading = m_model->loading();
    // Loading shows only where there is no folder yet, or in the strip's "Try again".
    if (!contentChanges({listing.has_value(), listing && listing->entries.empty(),
                         loading && (!listing || error), error, m_model->failedName()}))
        return;
    freshContent();
    // Nothing was ever listed, so the failure takes the whole area, and its retry names no folder.
    if (error && !listing) {
        addFailure(*error, QStringLiteral("hostBrowserError"), {},
                   [this] { m_model->load(std::nullopt, true); });
    } else if (!listing) {
        addLoading(loading);
    } else {
        // A failed move keeps the folder already shown: the strip goes above its entries, which
        // can still be used.
        if (error) {
            QWidget* strip = nullptr;
            QHBoxLayout* line = addWarningStrip(QStringLiteral("hostBrowserStrip"), &strip);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            if (const std::optional<QString> name = m_model->failedName())
                texts->addWidget(new ThemedLabel(QStringLiteral("Couldn't open ") + *name + u'.',
                                                 VarnuFont::regular(12), Role::Text, strip));
            auto* detail = new ThemedLabel(*error, VarnuFont::regular(11), Role::TextDim, strip);
            detail->setWordWrap(true);
            texts->addWidget(detail);
            line->addLayout(texts, 1);
            auto* again = new UploadTextButton(QStringLiteral("Try again"), Role::Text, strip);
            // The loading flag is part of the comparison above while an error stands, so the strip
            // is rebuilt with this button disabled when a retry starts.
            again->setEnabled(!loading);
            // Retries the folder that failed, or reloads the one shown if no failed path is known.
            // The strip exists only beside a listing, so the fallback has a path to read.
            connect(again, &QAbstractButton::clicked, this, [this] {
                m_model->load(m_model->failedPath()
                                  ? m_model->failedPath()
                                  : std::optional<QString>(m_model->listing()->path),
                              false);
            });
            line->addWidget(again, 0, Qt::AlignTop);
            content()->layout()->addWidget(
                new BillingHairline(Qt::Horizontal, Role::BgLine, content()));
        }
        if (listing->entries.empty())
            addEmpty(QStringLiteral("This folder is empty."));
        else
            addList(m_list, kHostFileBrowserListPadY);
    }
}

}  // namespace varnu
