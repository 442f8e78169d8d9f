#include "features/uploads/ui/HostFileBrowser.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/IconButton.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SymbolView.h"
#include "design/ui/ThemedLabel.h"
#include "features/files/FilesTypes.h"
#include "features/uploads/HostFileBrowserModel.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadText.h"
#include "features/uploads/ui/UploadControls.h"

namespace varnu {

namespace {
constexpr int kHostFileBrowserRowHeight = 24;

QFont regular(qreal points) {
    return VarnuFont::font(VarnuFont::Face::Regular, points);
}

// One entry: a click selects it, a double click opens a folder or types a file's path.
class EntryRow final : public QWidget {
public:
    EntryRow(bool selected, std::function<void()> select, std::function<void()> activate)
        : m_selected(selected), m_select(std::move(select)), m_activate(std::move(activate)) {
        setFixedHeight(kHostFileBrowserRowHeight);
    }

protected:
    void mousePressEvent(QMouseEvent*) override { m_select(); }
    void mouseDoubleClickEvent(QMouseEvent*) override { m_activate(); }
    void paintEvent(QPaintEvent*) override {
        if (!m_selected)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(
            QRectF(rect()).adjusted(FileListSheet::kGap, 0, -FileListSheet::kGap, 0),
            Radius::control, Radius::control);
        p.fillPath(shape, Theme::current().palette().selected);
    }

private:
    bool m_selected;
    std::function<void()> m_select;
    std::function<void()> m_activate;
};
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
        if (m_model->listing() && m_model->listing()->parent)
            m_model->load(m_model->listing()->parent, false);
    });
    connect(m_useFolder, &QAbstractButton::clicked, this,
            [this] { type(m_model->listing()->path); });
    connect(m_insert, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<FSEntry> entry = m_model->selectedEntry())
            if (const std::optional<QString> path = m_model->pathOf(*entry))
                type(*path);
    });
    connect(m_model, &HostFileBrowserModel::changed, this, &HostFileBrowser::render);
    render();
    m_model->load(coordinator.browseStartPath(), true);
}

void HostFileBrowser::type(const QString& path) {
    if (m_coordinator && m_coordinator->insertIntoTerminal && UploadText::canType(path))
        m_coordinator->insertIntoTerminal(UploadText::shellQuote(path) + u' ');
    if (m_onClose)
        m_onClose();
}

QWidget* HostFileBrowser::makeRow(const FSEntry& entry) {
    const QString name = entry.name;
    const FSEntry copy = entry;
    const std::optional<QString> path = m_model->pathOf(entry);
    // A name that is not one plain name is listed as the host sent it, but nothing is built
    // from it: it is neither opened nor typed, and the row says why.
    auto* row = new EntryRow(
        path && m_model->selectedName() == name,
        [this, name, usable = path.has_value()] {
            if (usable)
                m_model->select(name);
        },
        [this, copy, path] {
            if (!path)
                return;
            if (copy.isDir)
                m_model->load(*path, false);
            else
                type(*path);
        });
    row->setObjectName(QStringLiteral("hostBrowserRow"));
    row->setAccessibleName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(kPadX, 0, kPadX, 0);
    line->setSpacing(kGap);
    auto* icon = new SymbolView(!path         ? QStringLiteral("exclamationmark.triangle")
                                : entry.isDir ? QStringLiteral("folder")
                                              : QStringLiteral("doc"),
                                11, path ? Role::TextDim : Role::Warning, row);
    icon->setFixedWidth(14);
    line->addWidget(icon);
    auto* label =
        new ElidedLabel(regular(13), path ? Role::Text : Role::TextFaint, Qt::ElideMiddle, row);
    label->setFullText(name);
    line->addWidget(label, 1);
    if (!path) {
        const FilesRefusal refusal = FilesRefusal::unsafeName(name);
        row->setToolTip(refusal.headline + u' ' + refusal.explanation);
        auto* why =
            new ThemedLabel(QStringLiteral("Unusable name"), regular(11), Role::TextFaint, row);
        why->setObjectName(QStringLiteral("hostBrowserUnusable"));
        line->addWidget(why);
    } else if (!entry.isDir) {
        line->addWidget(
            new ThemedLabel(fileSizeText(entry.size), regular(11), Role::TextFaint, row));
    }
    return row;
}

void HostFileBrowser::render() {
    const auto& listing = m_model->listing();
    const bool loading = m_model->loading();
    const bool hasParent = listing && listing->parent;
    m_up->setEnabled(!loading && hasParent);
    m_up->setTint(hasParent ? Role::TextMid : Role::TextFaint);
    m_up->setToolTip(hasParent ? QStringLiteral("Up one level")
                               : QStringLiteral("This is the top of what you're allowed to "
                                                "browse on this agent"));
    m_path->setFullText(listing ? listing->path : QStringLiteral(" "));
    m_path->setToolTip(listing ? listing->path : QString());
    m_useFolder->setEnabled(!loading && listing && !listing->path.isEmpty());
    m_insert->setEnabled(m_model->selectedEntry().has_value());

    while (QLayoutItem* old = m_chips->layout()->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    m_chips->setVisible(listing && listing->roots.size() > 1);
    if (listing && listing->roots.size() > 1) {
        for (const QString& root : listing->roots) {
            const bool active = listing->path == root || listing->path.startsWith(root + u'/');
            auto* chip =
                new UploadTextButton(listing->homeDir == root ? QStringLiteral("Home") : root,
                                     active ? Role::Text : Role::TextMid, m_chips);
            chip->setObjectName(QStringLiteral("hostBrowserRoot"));
            chip->setToolTip(root);
            chip->setEnabled(!loading);
            connect(chip, &QAbstractButton::clicked, this,
                    [this, root] { m_model->load(root, false); });
            m_chips->layout()->addWidget(chip);
        }
        static_cast<QHBoxLayout*>(m_chips->layout())->addStretch(1);
    }

    freshContent();
    const std::optional<QString>& error = m_model->errorText();
    if (error && !listing) {
        addFailure(*error, QStringLiteral("hostBrowserError"), {},
                   [this] { m_model->load(std::nullopt, true); });
    } else if (!listing) {
        addLoading(loading);
    } else {
        if (error) {
            QWidget* strip = nullptr;
            QHBoxLayout* line = addWarningStrip(QStringLiteral("hostBrowserStrip"), &strip);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            if (const std::optional<QString> name = m_model->failedName())
                texts->addWidget(new ThemedLabel(QStringLiteral("Couldn't open ") + *name + u'.',
                                                 regular(12), Role::Text, strip));
            auto* detail = new ThemedLabel(*error, regular(11), Role::TextDim, strip);
            detail->setWordWrap(true);
            texts->addWidget(detail);
            line->addLayout(texts, 1);
            auto* again = new UploadTextButton(QStringLiteral("Try again"), Role::Text, strip);
            again->setEnabled(!loading);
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
        if (listing->entries.empty()) {
            addEmpty(QStringLiteral("This folder is empty."));
        } else {
            QVBoxLayout* rows = addList(4);
            for (const FSEntry& entry : HostFileBrowserModel::sorted(listing->entries))
                rows->addWidget(makeRow(entry));
            rows->addStretch(1);
        }
    }
}

}  // namespace varnu
