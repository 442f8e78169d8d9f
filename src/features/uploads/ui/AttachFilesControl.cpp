/*
 * Puts a paperclip button and a progress readout in one stacked layout, so one of them shows at a
 * time. The coordinator's changed signal drives refresh(), which picks the page from the
 * coordinator's present state. A click goes through openMenu() and buildMenu() to choose(), which
 * queues local files, or to present(), which puts a caller-made card in a sheet over the window.
 * The coordinator is held weakly, and the methods that use it check first that it still exists.
 */
#include "features/uploads/ui/AttachFilesControl.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingSpinner.h"
#include "design/ui/IconButton.h"
#include "design/ui/SheetHost.h"
#include "design/ui/ThemedLabel.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadPresentation.h"
#include "features/uploads/ui/UploadControls.h"

namespace varnu {

namespace {
constexpr int kReadoutMinWidth = 34;
}  // namespace

AttachFilesControl::AttachFilesControl(UploadCoordinator& coordinator, MakeSheet hostBrowser,
                                       MakeSheet uploadedFiles, QWidget* parent)
    : QWidget(parent),
      m_coordinator(&coordinator),
      m_hostBrowser(std::move(hostBrowser)),
      m_uploadedFiles(std::move(uploadedFiles)) {
    setObjectName(QStringLiteral("attachFilesControl"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_clip = uploadSymbolButton(QStringLiteral("paperclip"), TypeScale::body, Role::TextMid,
                                UploadPresentation::restingHelp(), this);
    m_clip->setObjectName(QStringLiteral("attachFilesButton"));
    m_stack->addWidget(m_clip);
    m_readout = new QWidget(this);
    m_readout->setObjectName(QStringLiteral("attachFilesProgress"));
    m_readout->setMinimumWidth(kReadoutMinWidth);
    auto* readoutRow = new QHBoxLayout(m_readout);
    readoutRow->setContentsMargins(0, 0, 0, 0);
    m_percent = new ThemedLabel(QString(), VarnuFont::monospace(TypeScale::caption), Role::TextMid,
                                m_readout);
    m_percent->setObjectName(QStringLiteral("attachFilesPercent"));
    m_percent->setAlignment(Qt::AlignCenter);
    readoutRow->addWidget(m_percent);
    // The percentage and the spinner share this row; refresh() shows one and hides the other.
    m_spinner = new BillingSpinner(m_readout);
    readoutRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_readout);

    // Must be set before a menu action can call it; buildMenu() reads it at the click, so a
    // replacement made later still takes effect.
    pickFiles = [this] { choose(); };
    connect(m_clip, &QAbstractButton::clicked, this, &AttachFilesControl::openMenu);
    connect(&coordinator, &UploadCoordinator::changed, this, &AttachFilesControl::refresh);
    // The signal reports later changes only, so the first state has to be drawn by hand.
    refresh();
}

// The sheet is hosted on the window, not on this control, so it is taken down explicitly. If it
// has already gone, the pointer is null and the delete does nothing.
AttachFilesControl::~AttachFilesControl() {
    delete m_sheet.data();
}

void AttachFilesControl::refresh() {
    if (!m_coordinator)
        return;
    const int active = m_coordinator->activeCount();
    // Running uploads come before a blocker: with two active and a blocker set, the readout stays
    // until the count falls to zero.
    if (active > 0) {
        const std::optional<double> progress = m_coordinator->overallProgress();
        // No overall figure means the spinner turns instead, and the old text stays in the hidden
        // label.
        m_percent->setVisible(progress.has_value());
        m_spinner->setVisible(!progress);
        if (progress)
            m_percent->setText(QString::number(UploadPresentation::percent(*progress)) + u'%');
        m_readout->setToolTip(UploadPresentation::attachingFiles(active));
        m_stack->setCurrentWidget(m_readout);
        return;
    }
    const std::optional<UploadFailure> blocker = m_coordinator->blocker();
    m_clip->setEnabled(!blocker);
    m_clip->setTint(blocker ? Role::TextFaint : Role::TextMid);
    const QString help = blocker ? blocker->message() : UploadPresentation::restingHelp();
    m_clip->setToolTip(help);
    m_clip->setAccessibleDescription(help);
    m_stack->setCurrentWidget(m_clip);
}

QMenu* AttachFilesControl::buildMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("attachFilesMenu"));
    // The menu deletes itself once closed, so a caller must not keep the pointer. Each opening
    // builds a new one, which keeps the landing note in step with the workspace's mode.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Upload a file…"), this, [this] {
        if (pickFiles)
            pickFiles();
    });
    if (m_hostBrowser)
        menu->addAction(QStringLiteral("Browse files on the host…"), this,
                        [this] { present(m_hostBrowser); });
    if (m_uploadedFiles)
        menu->addAction(QStringLiteral("Uploaded files…"), this,
                        [this] { present(m_uploadedFiles); });
    menu->addSeparator();
    QAction* note = menu->addAction(
        UploadPresentation::landingNote(m_coordinator ? m_coordinator->workspace().mode : ""));
    // A disabled action serves as a plain line of text in the menu.
    note->setEnabled(false);
    return menu;
}

void AttachFilesControl::openMenu() {
    // Asks the coordinator again rather than relying on how the button was last drawn.
    if (!m_coordinator || m_coordinator->blocker() || m_coordinator->activeCount() > 0)
        return;
    // popup() returns at once; the point is the button's lower left corner in screen coordinates.
    buildMenu()->popup(m_clip->mapToGlobal(QPoint(0, m_clip->height())));
}

void AttachFilesControl::choose() {
    if (!m_coordinator)
        return;
    auto* dialog = new QFileDialog(
        window(), QStringLiteral("Attach to ") + m_coordinator->workspace().displayName());
    dialog->setObjectName(QStringLiteral("attachFilesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Attach"));
    // The dialog belongs to the window and may still be open when the coordinator goes, so the
    // handler holds a weak pointer. With this control as the connection's context, the handler is
    // dropped if the control goes first.
    QPointer<UploadCoordinator> coordinator = m_coordinator;
    // Read on acceptance: the dialog drawn by Qt itself (no desktop dialog to hand) says
    // what was chosen only through filesSelected, a desktop one through urlsSelected.
    connect(dialog, &QDialog::accepted, this, [coordinator, dialog] {
        if (coordinator)
            coordinator->enqueue(dialog->selectedUrls());
    });
    // Does not block: the result arrives through accepted, which is why the dialog lives on the
    // heap and deletes itself.
    dialog->open();
}

void AttachFilesControl::present(const MakeSheet& make) {
    // One sheet at a time: m_sheet turns null when its host is destroyed, and only then can
    // another open.
    if (!m_coordinator || m_sheet)
        return;
    // Both the card and the host get this closure and may call it after the control has gone,
    // hence the weak self.
    QPointer<AttachFilesControl> self(this);
    auto close = [self] {
        if (self)
            SheetHost::takeDown(self->m_sheet);
    };
    QWidget* card = make(*m_coordinator, close);
    if (!card)
        return;
    m_sheet = new SheetHost(window(), card, close);
}

}  // namespace varnu
