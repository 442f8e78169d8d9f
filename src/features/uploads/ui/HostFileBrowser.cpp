#include "features/uploads/ui/HostFileBrowser.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/BillingSpinner.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/SymbolView.h"
#include "design/ui/ThemedLabel.h"
#include "features/files/FilesTypes.h"
#include "features/uploads/HostFileBrowserModel.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadText.h"
#include "features/uploads/ui/UploadControls.h"

namespace varnu {

namespace {
constexpr int kPadX = 16;
constexpr int kPadY = 8;
constexpr int kGap = 8;
constexpr int kRowHeight = 24;
constexpr int kErrorWidth = 380;
constexpr qreal kRadius = 12;
constexpr qreal kRowRadius = 6;

QFont regular(qreal points) {
    return VarnuFont::font(VarnuFont::Face::Regular, points);
}

// One entry: a click selects it, a double click opens a folder or types a file's path.
class EntryRow final : public QWidget {
public:
    EntryRow(bool selected, std::function<void()> select, std::function<void()> activate)
        : m_selected(selected), m_select(std::move(select)), m_activate(std::move(activate)) {
        setFixedHeight(kRowHeight);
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
        shape.addRoundedRect(QRectF(rect()).adjusted(kGap, 0, -kGap, 0), kRowRadius, kRowRadius);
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
    : QWidget(parent), m_coordinator(&coordinator), m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("hostFileBrowser"));
    setFixedSize(kWidth, kHeight);
    const Workspace& workspace = coordinator.workspace();
    m_model = new HostFileBrowserModel(std::move(calls), workspace.agentHostId,
                                       workspace.agentHostHostname, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    headerColumn->setSpacing(kGap);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new ThemedLabel(QStringLiteral("Files on ") + workspace.agentHostHostname,
                                        VarnuFont::font(VarnuFont::Face::SemiBold, 13), Role::Text,
                                        header));
    titleRow->addStretch(1);
    m_up = new UploadSymbolButton(QStringLiteral("arrow.up"), 12, Role::TextMid,
                                  QStringLiteral("Up one level"), header);
    m_up->setObjectName(QStringLiteral("hostBrowserUp"));
    titleRow->addWidget(m_up);
    headerColumn->addLayout(titleRow);
    m_chips = new QWidget(header);
    new QHBoxLayout(m_chips);
    m_chips->layout()->setContentsMargins(0, 0, 0, 0);
    m_chips->layout()->setSpacing(4);
    headerColumn->addWidget(m_chips);
    auto* pathRow = new QHBoxLayout;
    m_path = new ElidedLabel(VarnuFont::monospace(11), Role::TextDim, Qt::ElideLeft, header);
    m_path->setObjectName(QStringLiteral("hostBrowserPath"));
    pathRow->addWidget(m_path, 1);
    m_useFolder =
        new SheetButton(QStringLiteral("Use this folder"), SheetButton::Kind::secondary, header);
    m_useFolder->setObjectName(QStringLiteral("hostBrowserUseFolder"));
    m_useFolder->setToolTip(QStringLiteral("Insert this folder's path into the terminal"));
    pathRow->addWidget(m_useFolder);
    headerColumn->addLayout(pathRow);
    column->addWidget(header);
    column->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, this));
    m_contentHolder = new QVBoxLayout;
    column->addLayout(m_contentHolder, 1);
    column->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, this));

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    footerRow->setSpacing(kGap);
    footerRow->addWidget(
        new ThemedLabel(QStringLiteral("Inserts the path into the terminal. Nothing is copied."),
                        regular(11), Role::TextDim, footer));
    footerRow->addStretch(1);
    auto* cancel = new SheetButton(QStringLiteral("Cancel"), SheetButton::Kind::secondary, footer);
    cancel->setObjectName(QStringLiteral("hostBrowserCancel"));
    footerRow->addWidget(cancel);
    m_insert = new SheetButton(QStringLiteral("Insert path"), SheetButton::Kind::primary, footer);
    m_insert->setObjectName(QStringLiteral("hostBrowserInsert"));
    footerRow->addWidget(m_insert);
    column->addWidget(footer);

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
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    render();
    m_model->load(coordinator.browseStartPath(), true);
}

void HostFileBrowser::type(const QString& path) {
    if (m_coordinator && m_coordinator->insertIntoTerminal)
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

    delete m_content;
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::optional<QString>& error = m_model->errorText();
    if (error && !listing) {
        column->addStretch(1);
        auto* text = new ThemedLabel(*error, regular(12), Role::Text, m_content);
        text->setObjectName(QStringLiteral("hostBrowserError"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter);
        text->setMaximumWidth(kErrorWidth);
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addSpacing(kGap);
        auto* again =
            new SheetButton(QStringLiteral("Try again"), SheetButton::Kind::secondary, m_content);
        connect(again, &QAbstractButton::clicked, this,
                [this] { m_model->load(std::nullopt, true); });
        column->addWidget(again, 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else if (!listing) {
        column->addStretch(1);
        if (loading)
            column->addWidget(new BillingSpinner(m_content), 0, Qt::AlignCenter);
        column->addStretch(1);
    } else {
        if (error) {
            auto* strip = new QWidget(m_content);
            strip->setObjectName(QStringLiteral("hostBrowserStrip"));
            auto* line = new QHBoxLayout(strip);
            line->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
            line->setSpacing(kGap);
            line->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), 11,
                                           Role::Warning, strip),
                            0, Qt::AlignTop);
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
            column->addWidget(strip);
            column->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, m_content));
        }
        if (listing->entries.empty()) {
            column->addStretch(1);
            auto* empty = new ThemedLabel(QStringLiteral("This folder is empty."), regular(12),
                                          Role::TextDim, m_content);
            empty->setAlignment(Qt::AlignCenter);
            column->addWidget(empty);
            column->addStretch(1);
        } else {
            auto* scroll = new QScrollArea(m_content);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->viewport()->setAutoFillBackground(false);
            SlimScrollBars::apply(scroll);
            auto* list = new QWidget(scroll);
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 4, 0, 4);
            rows->setSpacing(0);
            for (const FSEntry& entry : HostFileBrowserModel::sorted(listing->entries))
                rows->addWidget(makeRow(entry));
            rows->addStretch(1);
            scroll->setWidget(list);
            column->addWidget(scroll, 1);
        }
    }
    m_contentHolder->addWidget(m_content);
}

void HostFileBrowser::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(shape, Theme::current().palette().bgSoft);
}

}  // namespace varnu
