/*
 * Shows the files uploaded to a workspace and lets the user delete one or type its path in the
 * terminal. Reloading and deleting run as coroutines that change the loading, error and deletion
 * state around a call to the coordinator, and render then rebuilds the rows from that state. The
 * sorted entries are kept beside the rows, so a row index from the list leads back to its file.
 * The coroutines may outlive the sheet, so they reach it through a QPointer and check it again
 * after each wait.
 */
#include "features/uploads/ui/UploadedFilesSheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/IconButton.h"
#include "design/ui/SheetButton.h"
#include "design/ui/ThemedLabel.h"
#include "features/files/FilesTypes.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadPresentation.h"
#include "features/uploads/UploadText.h"
#include "features/uploads/ui/UploadControls.h"
#include "features/uploads/ui/UploadFileList.h"

namespace varnu {

namespace {
constexpr int kUploadedFilesSheetRowHeight = 26;
// The least room a time takes, so that sizes line up on rows with the same buttons: a text 80 wide
// gets 110, while one 130 wide gets 130 and pushes its size further left.
constexpr int kUploadedFilesTimeWidth = 110;
}  // namespace

UploadedFilesSheet::UploadedFilesSheet(UploadCoordinator& coordinator,
                                       std::function<void()> onClose, QWidget* parent)
    : FileListSheet(QStringLiteral("Uploaded files"),
                    QStringLiteral("Files stay in the workspace until you delete them. Git "
                                   "ignores this folder."),
                    parent),
      m_coordinator(&coordinator),
      m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("uploadedFilesSheet"));
    m_refresh = uploadSymbolButton(QStringLiteral("arrow.clockwise"), 12, Role::TextMid,
                                   QStringLiteral("Re-read the folder on the machine"), header());
    m_refresh->setObjectName(QStringLiteral("uploadedFilesRefresh"));
    titleRow()->addWidget(m_refresh);
    m_folder = new ElidedLabel(VarnuFont::monospace(TypeScale::caption), Role::TextDim,
                               Qt::ElideLeft, header());
    m_folder->setObjectName(QStringLiteral("uploadedFilesFolder"));
    m_folder->setFullText(QStringLiteral(" "));
    headerColumn()->addWidget(m_folder);

    auto* close = new SheetButton(QStringLiteral("Close"), SheetButton::Kind::secondary, footer());
    close->setObjectName(QStringLiteral("uploadedFilesClose"));
    footerRow()->addWidget(close);

    m_list = new UploadFileList(kUploadedFilesSheetRowHeight, this);
    m_list->setObjectName(QStringLiteral("uploadedFilesList"));
    m_list->setAccessibleName(QStringLiteral("Uploaded files"));
    m_list->hide();
    m_list->onButton = [this](int row, int button) { press(row, button); };

    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    connect(m_refresh, &QAbstractButton::clicked, this, &UploadedFilesSheet::reload);
    // render and load both use the widgets made above, so neither can run before this point.
    render();
    reload();
}

void UploadedFilesSheet::reload() {
    detach(load(this), "list uploaded files");
}

QCoro::Task<> UploadedFilesSheet::load(QPointer<UploadedFilesSheet> self) {
    // Checked before m_loading is set: giving up after that would leave it set and the refresh
    // button disabled.
    if (!self || !self->m_coordinator)
        co_return;
    self->m_loading = true;
    self->m_errorText.reset();
    self->render();
    std::optional<WorkspaceUploadsListing> listing;
    std::exception_ptr error;
    try {
        QCoro::Task<WorkspaceUploadsListing> listing_ = self->m_coordinator->listUploads();
        listing = co_await std::move(listing_);
    } catch (...) {
        // Only stored here, so that the sheet is known to exist before either outcome touches it.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed read leaves the earlier listing in place: its rows stay and the error appears in a
    // strip with them. Without an earlier listing the error becomes the whole content.
    if (listing)
        self->m_listing = std::move(listing);
    else
        self->m_errorText = UploadPresentation::uploadedWords(error);
    self->m_loading = false;
    self->render();
}

// The name is taken by value because the coroutine can go on after press has returned and its own
// string is gone.
QCoro::Task<> UploadedFilesSheet::remove(QPointer<UploadedFilesSheet> self, QString name) {
    if (!self || !self->m_coordinator)
        co_return;
    self->m_deletingName = name;
    self->m_errorText.reset();
    self->render();
    std::exception_ptr error;
    try {
        QCoro::Task<> deleting = self->m_coordinator->deleteUpload(name);
        co_await std::move(deleting);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // m_deletingName stays set through the reload, so "Yes" remains disabled until the new listing
    // is in. load catches a failed read and stores its words itself, so a deletion that worked is
    // not reported as failed.
    if (!error) {
        QCoro::Task<> reloading = load(self);
        co_await std::move(reloading);
        // load returns quietly when the sheet goes away during its wait, so the pointer has to be
        // checked again here.
        if (!self)
            co_return;
    } else {
        self->m_errorText = QStringLiteral("Couldn't delete ") + name + QStringLiteral(": ") +
                            UploadPresentation::uploadedWords(error);
    }
    self->m_deletingName.reset();
    self->m_confirmingName.reset();
    self->render();
}

void UploadedFilesSheet::insertPath(const QString& name) {
    // There is no path without a listing, or when listedPath gives none for this folder and name;
    // the sheet then stays open.
    const std::optional<QString> path =
        m_listing ? UploadText::listedPath(m_listing->relDir, name) : std::nullopt;
    if (!path)
        return;
    // The trailing space separates the path from whatever is typed next.
    if (m_coordinator && m_coordinator->insertIntoTerminal)
        m_coordinator->insertIntoTerminal(UploadText::shellQuote(*path) + u' ');
    // Comes last because closing may destroy the sheet, and runs even when there was no terminal
    // to type into.
    if (m_onClose)
        m_onClose();
}

// Reads m_listing without checking it, so it may be called only while a listing is held, as render
// does.
UploadFileRow UploadedFilesSheet::rowOf(const WorkspaceUploadsListing::Entry& entry) const {
    UploadFileRow row;
    row.name = entry.name;
    row.symbol = QStringLiteral("doc");
    // A name that is not one plain name would lead out of the uploads folder when joined to
    // it: it is listed, never typed or deleted, and the row says why.
    row.usable = FilesPath::isPlainName(entry.name);
    row.notes << UploadFileRow::Note{fileSizeText(entry.size)}
              << UploadFileRow::Note{UploadPresentation::uploadedWhen(entry.mtime), Role::TextFaint,
                                     kUploadedFilesTimeWidth};
    // Returning here leaves the row without buttons; press checks the name again before acting on
    // it.
    if (!row.usable) {
        const FilesRefusal refusal = FilesRefusal::unsafeName(entry.name);
        row.toolTip = refusal.headline + u' ' + refusal.explanation;
        row.notes << UploadFileRow::Note{QStringLiteral("Unusable name")};
        return row;
    }
    row.nameToolTip = FilesPath::join(m_listing->relDir, entry.name);
    if (m_confirmingName == entry.name) {
        row.notes << UploadFileRow::Note{QStringLiteral("Delete?"), Role::Danger};
        // The order is fixed by press, which takes button 0 as "Yes" here and as "Insert path" on
        // other rows, and the second as "No" or "Delete". A running deletion disables "Yes" on
        // whichever row asks: while a.txt is being deleted, a question on b.txt shows "Yes" but
        // disabled.
        row.buttons << UploadFileRow::Button{m_deletingName == entry.name
                                                 ? QStringLiteral("Deleting…")
                                                 : QStringLiteral("Yes"),
                                             {},
                                             !m_deletingName}
                    << UploadFileRow::Button{QStringLiteral("No")};
    } else if (!UploadText::listedPath(m_listing->relDir, entry.name)) {
        // A null character has no visible form, so the copy put in the tooltip carries U+FFFD in
        // its place. The listing's own folder name is left as it was.
        QString shown = m_listing->relDir;
        shown.replace(QChar(0), QChar(0xFFFD));
        row.buttons << UploadFileRow::Button{QStringLiteral("Insert path"),
                                             QStringLiteral("The host named this folder \"") +
                                                 shown +
                                                 QStringLiteral("\", which is not a path inside "
                                                                "the workspace, so the path is "
                                                                "not typed"),
                                             false}
                    << UploadFileRow::Button{QStringLiteral("Delete"),
                                             QStringLiteral("Delete this file from the machine")};
    } else {
        row.buttons << UploadFileRow::Button{QStringLiteral("Insert path"),
                                             QStringLiteral("Type this file's path at the prompt")}
                    << UploadFileRow::Button{QStringLiteral("Delete"),
                                             QStringLiteral("Delete this file from the machine")};
    }
    return row;
}

void UploadedFilesSheet::press(int row, int button) {
    // Copied, since render replaces m_sorted and inserting a path may close the sheet that holds
    // it.
    const QString file = m_sorted[std::size_t(row)].name;
    if (!FilesPath::isPlainName(file))
        return;
    if (m_confirmingName == file) {
        if (button == 0) {
            detach(remove(this, file), "delete uploaded file");
        } else {
            m_confirmingName.reset();
            render();
        }
    } else if (button == 0) {
        insertPath(file);
    } else {
        // Asking here takes the question away from any other row.
        m_confirmingName = file;
        render();
    }
}

void UploadedFilesSheet::render() {
    m_refresh->setEnabled(!m_loading);
    m_folder->setFullText(m_listing ? m_listing->dir : QStringLiteral(" "));
    m_folder->setToolTip(m_listing ? m_listing->dir : QString());
    if (m_listing) {
        // The rows are compared with the ones shown: a question or a deletion repaints its
        // row alone, and the list keeps its place.
        m_sorted = UploadPresentation::sortedUploads(m_listing->entries);
        std::vector<UploadFileRow> rows;
        rows.reserve(m_sorted.size());
        // The rows follow the order of m_sorted, which press relies on to turn a row index into a
        // file.
        for (const auto& entry : m_sorted)
            rows.push_back(rowOf(entry));
        m_list->setRows(std::move(rows));
    }
    renderContent();
}

void UploadedFilesSheet::renderContent() {
    // These values decide whether the content is built anew. The third is true only while loading
    // with no listing yet, so re-reading a folder that is already shown does not by itself replace
    // the list with a loading view.
    if (!contentChanges({m_listing.has_value(), m_listing && m_listing->entries.empty(),
                         m_loading && !m_listing, m_errorText, std::nullopt}))
        return;
    freshContent(QStringLiteral("uploadedFilesContent"));
    if (m_errorText && !m_listing) {
        addFailure(*m_errorText, QStringLiteral("uploadedFilesError"),
                   QStringLiteral("uploadedFilesTryAgain"), [this] { reload(); });
    } else if (m_loading && !m_listing) {
        addLoading(true);
    } else if (m_listing) {
        if (m_errorText) {
            QWidget* strip = nullptr;
            QHBoxLayout* line = addWarningStrip(QStringLiteral("uploadedFilesStrip"), &strip);
            // A plain child widget doesn't paint its palette's window colour unless told to, so
            // the colour set below would not show without this.
            strip->setAutoFillBackground(true);
            QPalette pal = strip->palette();
            pal.setColor(QPalette::Window, Theme::current().palette().bgQuiet);
            strip->setPalette(pal);
            auto* text =
                new ThemedLabel(*m_errorText, VarnuFont::regular(11), Role::TextDim, strip);
            text->setObjectName(QStringLiteral("uploadedFilesStripText"));
            text->setWordWrap(true);
            line->addWidget(text, 1);
        }
        if (m_listing->entries.empty()) {
            addEmpty(QStringLiteral("Nothing uploaded to this workspace yet.\nDrop a file on the "
                                    "terminal, or use “Upload a file…”."),
                     QStringLiteral("uploadedFilesEmpty"));
        } else {
            // The one list widget is used again at each rebuild; render has already given it the
            // current rows by the time it is placed here.
            addList(m_list, kPadY / 2);
        }
    }
}

}  // namespace varnu
