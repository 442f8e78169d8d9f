#include "features/uploads/ui/UploadedFilesSheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/IconButton.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SymbolView.h"
#include "design/ui/ThemedLabel.h"
#include "features/files/FilesTypes.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadPresentation.h"
#include "features/uploads/UploadText.h"
#include "features/uploads/ui/UploadControls.h"

namespace varnu {

namespace {
constexpr int kUploadedFilesSheetRowHeight = 26;
constexpr int kTimeWidth = 110;

QFont regularFont(qreal points) {
    return VarnuFont::font(VarnuFont::Face::Regular, points);
}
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

    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    connect(m_refresh, &QAbstractButton::clicked, this, &UploadedFilesSheet::reload);
    render();
    reload();
}

void UploadedFilesSheet::reload() {
    detach(load(this), "list uploaded files");
}

QCoro::Task<> UploadedFilesSheet::load(QPointer<UploadedFilesSheet> self) {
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
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (listing)
        self->m_listing = std::move(listing);
    else
        self->m_errorText = UploadPresentation::uploadedWords(error);
    self->m_loading = false;
    self->render();
}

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
    if (!error) {
        QCoro::Task<> reloading = load(self);
        co_await std::move(reloading);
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
    if (!FilesPath::isPlainName(name))
        return;
    if (m_coordinator && m_coordinator->insertIntoTerminal && m_listing)
        m_coordinator->insertIntoTerminal(
            UploadText::shellQuote(FilesPath::join(m_listing->relDir, name)) + u' ');
    if (m_onClose)
        m_onClose();
}

QWidget* UploadedFilesSheet::makeRow(const WorkspaceUploadsListing::Entry& entry) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("uploadedFileRow"));
    row->setAccessibleName(entry.name);
    row->setFixedHeight(kUploadedFilesSheetRowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(kPadX, 0, kPadX, 0);
    line->setSpacing(kGap);
    line->addWidget(new SymbolView(QStringLiteral("doc"), 11, Role::TextDim, row));
    auto* name = new ElidedLabel(regularFont(13), Role::Text, Qt::ElideMiddle, row);
    name->setFullText(entry.name);
    // A name that is not one plain name would lead out of the uploads folder when joined to
    // it: it is listed, never typed or deleted, and the row says why.
    const bool usable = FilesPath::isPlainName(entry.name);
    if (usable) {
        name->setToolTip(FilesPath::join(m_listing->relDir, entry.name));
    } else {
        const FilesRefusal refusal = FilesRefusal::unsafeName(entry.name);
        row->setToolTip(refusal.headline + u' ' + refusal.explanation);
    }
    line->addWidget(name, 1);
    line->addWidget(
        new ThemedLabel(fileSizeText(entry.size), regularFont(11), Role::TextFaint, row));
    auto* when = new ThemedLabel(UploadPresentation::uploadedWhen(entry.mtime), regularFont(11),
                                 Role::TextFaint, row);
    when->setMinimumWidth(kTimeWidth);
    when->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(when);
    const QString file = entry.name;
    if (!usable) {
        auto* why =
            new ThemedLabel(QStringLiteral("Unusable name"), regularFont(11), Role::TextFaint, row);
        why->setObjectName(QStringLiteral("uploadedFileUnusable"));
        line->addWidget(why);
    } else if (m_confirmingName == file) {
        line->addWidget(
            new ThemedLabel(QStringLiteral("Delete?"), regularFont(11), Role::Danger, row));
        auto* yes = new UploadTextButton(
            m_deletingName == file ? QStringLiteral("Deleting…") : QStringLiteral("Yes"),
            Role::Text, row);
        yes->setObjectName(QStringLiteral("uploadedFileYes"));
        yes->setEnabled(!m_deletingName);
        connect(yes, &QAbstractButton::clicked, this,
                [this, file] { detach(remove(this, file), "delete uploaded file"); });
        line->addWidget(yes);
        auto* no = new UploadTextButton(QStringLiteral("No"), Role::Text, row);
        no->setObjectName(QStringLiteral("uploadedFileNo"));
        connect(no, &QAbstractButton::clicked, this, [this] {
            m_confirmingName.reset();
            render();
        });
        line->addWidget(no);
    } else {
        auto* insert = new UploadTextButton(QStringLiteral("Insert path"), Role::Text, row);
        insert->setObjectName(QStringLiteral("uploadedFileInsert"));
        insert->setToolTip(QStringLiteral("Type this file's path at the prompt"));
        connect(insert, &QAbstractButton::clicked, this, [this, file] { insertPath(file); });
        line->addWidget(insert);
        auto* del = new UploadTextButton(QStringLiteral("Delete"), Role::Text, row);
        del->setObjectName(QStringLiteral("uploadedFileDelete"));
        del->setToolTip(QStringLiteral("Delete this file from the machine"));
        connect(del, &QAbstractButton::clicked, this, [this, file] {
            m_confirmingName = file;
            render();
        });
        line->addWidget(del);
    }
    return row;
}

void UploadedFilesSheet::render() {
    m_refresh->setEnabled(!m_loading);
    m_folder->setFullText(m_listing ? m_listing->dir : QStringLiteral(" "));
    m_folder->setToolTip(m_listing ? m_listing->dir : QString());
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
            strip->setAutoFillBackground(true);
            QPalette pal = strip->palette();
            pal.setColor(QPalette::Window, Theme::current().palette().bgQuiet);
            strip->setPalette(pal);
            auto* text = new ThemedLabel(*m_errorText, regularFont(11), Role::TextDim, strip);
            text->setObjectName(QStringLiteral("uploadedFilesStripText"));
            text->setWordWrap(true);
            line->addWidget(text, 1);
        }
        if (m_listing->entries.empty()) {
            addEmpty(QStringLiteral("Nothing uploaded to this workspace yet.\nDrop a file on the "
                                    "terminal, or use “Upload a file…”."),
                     QStringLiteral("uploadedFilesEmpty"));
        } else {
            QVBoxLayout* rows = addList(kPadY / 2);
            for (const auto& entry : UploadPresentation::sortedUploads(m_listing->entries))
                rows->addWidget(makeRow(entry));
            rows->addStretch(1);
        }
    }
}

}  // namespace varnu
