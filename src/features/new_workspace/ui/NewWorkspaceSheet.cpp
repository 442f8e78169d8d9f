/*
 * Runs the new-workspace form from opening to hand-over. Changes in the app model are fed to the
 * form model by followApp(); each change of the form model then goes through react(), which starts
 * follow-up work, and refresh(), which redraws. Submitting only asks the model to create the
 * workspace: its appearance in the model is what moves the sheet to its finishing state, and
 * handOver() reloads the app's lists before the hooks open the workspace and dismiss the sheet.
 * Folder browsing happens in an overlay on top, with the form disabled meanwhile.
 */
#include "features/new_workspace/ui/NewWorkspaceSheet.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/SheetHost.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/Themed.h"
#include "design/ui/VarnuField.h"
#include "features/new_workspace/FolderPickerModel.h"
#include "features/new_workspace/ui/NewWorkspaceControls.h"
#include "features/new_workspace/ui/NewWorkspaceFolderPicker.h"
#include "features/new_workspace/ui/NewWorkspaceHowSection.h"
#include "features/new_workspace/ui/NewWorkspaceLayout.h"
#include "features/new_workspace/ui/NewWorkspaceWhereSection.h"
#include "platform/Cancellation.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
constexpr int kPickerMargin = 12;   // between the folder picker and the sheet's edges
constexpr qreal kWidthShare = 0.5;  // of the window's width, for a sheet larger than kSize
constexpr qreal kHeightShare = 0.8;

// The folder picker over the sheet: a dimmed backdrop that takes every click, the picker
// centred on it.
class PickerOverlay final : public QWidget {
public:
    // Adopts the picker before show(), because a child given to an already visible widget stays
    // hidden until it is shown itself. The overlay sits in no layout, so it sets its own geometry
    // and watches the sheet for resizes. raise() puts it above the form and footer.
    PickerOverlay(NewWorkspaceFolderPicker* picker, QWidget* over)
        : QWidget(over), m_picker(picker) {
        setObjectName(QStringLiteral("folderPickerOverlay"));
        setAttribute(Qt::WA_NoMousePropagation);
        picker->setParent(this);
        setGeometry(over->rect());
        over->installEventFilter(this);
        place();
        show();
        raise();
    }
    NewWorkspaceFolderPicker* picker() const { return m_picker; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    // Follows the sheet as it grows and shrinks with the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), withAlpha(Qt::black, SheetHost::kBackdropAlpha));
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    // Tab and Backtab cycle through the picker only: the sheet beneath is out of reach while
    // the picker is up.
    bool focusNextPrevChild(bool next) override {
        // A Tab that a child of the picker leaves unhandled climbs to this override, since QWidget
        // passes focus changes on to its parent. Returning true even without a target ends the
        // search here; false would report that no widget was found.
        QWidget* target = SheetHost::nextFocus(m_picker, next);
        if (!target)
            return true;
        // Scrolls each area between the target and the picker, so a row focused by keyboard
        // doesn't stay outside the visible part of the listing.
        for (QWidget* p = target->parentWidget(); p && p != m_picker; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p))
                area->ensureWidgetVisible(target);
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    void place() {
        // As large as it is drawn for, smaller only to stay inside the sheet.
        const QSize room = size() - QSize(2 * kPickerMargin, 2 * kPickerMargin);
        // For an overlay of 500 by 600 the room is 476 by 576, so the preferred 560 by 520 becomes
        // 476 by 520, placed at x = 12 and y = 40. The picker's minimum size is applied last and
        // wins over the margin when the room is smaller still.
        const QSize picker =
            NewWorkspaceFolderPicker::kSize.boundedTo(room).expandedTo(m_picker->minimumSize());
        m_picker->setGeometry(QRect(
            QPoint((width() - picker.width()) / 2, (height() - picker.height()) / 2), picker));
    }
    NewWorkspaceFolderPicker* m_picker;
};

// A 1-point rule in a palette role.
class Divider final : public QWidget {
public:
    Divider(Role role, QWidget* parent) : QWidget(parent), m_role(role) {
        setFixedHeight(1);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), currentPalette().color(m_role));
    }

private:
    Role m_role;
};
}  // namespace

// Condenses the app state the form depends on into one string, so followApp() can tell a relevant
// change from the rest. Hosts a and b, three workspaces and account x give
// "a:online,b:offline|3|x" for those statuses. Workspaces count by number only; a host's status
// counts because it is part of its entry. With nothing loaded the result is "|0|", not an empty
// string.
QString NewWorkspaceSheet::syncToken(const AppModel& app) {
    QStringList hosts;
    for (const AgentHost& h : app.hosts())
        hosts << h.id + u':' + h.status;
    QString account;
    if (app.me() && app.me()->currentAccount)
        account = app.me()->currentAccount->id;
    return hosts.join(u',') + u'|' + QString::number(app.workspaces().size()) + u'|' + account;
}

// Takes a share of the window and holds it between the two size limits, each axis on its own. A
// window of 1600 by 1000 asks for 800 by 800 before clamping. kLargest must not be below kSize on
// either axis, as std::clamp requires.
QSize NewWorkspaceSheet::sizeFor(QSize window) {
    return QSize(
        std::clamp(int(window.width() * kWidthShare), kSize.width(), kLargest.width()),
        std::clamp(int(window.height() * kHeightShare), kSize.height(), kLargest.height()));
}

// Without a parent kSize itself goes in; both shares are below one, so the lower limit applies and
// kSize comes back out.
QSize NewWorkspaceSheet::sizeHint() const {
    // The sheet host spans the window.
    return sizeFor(parentWidget() ? parentWidget()->size() : kSize);
}

NewWorkspaceSheet::NewWorkspaceSheet(AppModel& app, std::shared_ptr<NewWorkspaceCalls> calls,
                                     Hooks hooks, std::optional<QString> initialHostId,
                                     QWidget* parent)
    : QWidget(parent),
      m_app(app),
      m_calls(std::move(calls)),
      m_hooks(std::move(hooks)),
      m_model(std::make_unique<NewWorkspaceModel>(m_calls)) {
    setObjectName(QStringLiteral("newWorkspaceSheet"));
    setAccessibleName(QStringLiteral("New workspace"));
    setMinimumSize(kSmallest);
    // Set before the sections are built and the first load starts, so both already see the
    // requested host.
    if (initialHostId)
        m_model->presetHost(*initialHostId);
    followTheme(this);

    auto* outer = BareBox::columnOf(this, 0);
    outer->addWidget(new NWSheetHeader(
        QStringLiteral("New workspace"),
        [this] {
            if (m_hooks.onDismiss)
                m_hooks.onDismiss();
        },
        this));

    auto* scroll = new QScrollArea(this);
    m_form = scroll;
    scroll->setObjectName(QStringLiteral("newWorkspaceForm"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    SlimScrollBars::apply(scroll);
    auto* form = new QWidget;
    form->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(Spacing::xxl, Spacing::xl, Spacing::xxl, Spacing::xl);
    column->setSpacing(12);
    m_where = new NewWorkspaceWhereSection(
        *m_model, [this] { browse(); }, form);
    column->addWidget(m_where);
    column->addSpacing(4);
    column->addWidget(new Divider(Role::Hairline, form));
    column->addSpacing(4);
    m_how = new NewWorkspaceHowSection(*m_model, m_hooks.openAgentSettings, form);
    column->addWidget(m_how);
    column->addStretch(1);
    scroll->setWidget(form);
    // Repeated on purpose: QScrollArea::setWidget() turns the widget's auto-fill on, which undoes
    // the call made before it.
    form->setAutoFillBackground(false);  // the sheet's own fill shows through
    outer->addWidget(scroll, 1);
    outer->addWidget(new Divider(Role::BgLine, this));

    auto* footer = new QWidget(this);
    m_footer = footer;
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(Spacing::xxl, Spacing::l, Spacing::xxl, Spacing::l);
    footerColumn->setSpacing(8);
    m_failureRow = new QWidget(footer);
    auto* failureLine = BareBox::rowOf(m_failureRow, 8);
    m_failure = new NWRule(m_failureRow);
    m_failure->setObjectName(QStringLiteral("submitFailure"));
    m_retry = new NWButton(QStringLiteral("Try again"), NWButton::Kind::secondary, m_failureRow);
    m_retry->setObjectName(QStringLiteral("tryAgain"));
    connect(m_retry, &QAbstractButton::clicked, this, &NewWorkspaceSheet::submit);
    failureLine->addWidget(m_failure, 1, Qt::AlignTop);
    failureLine->addWidget(m_retry, 0, Qt::AlignTop);
    footerColumn->addWidget(m_failureRow);
    m_createdNotice = new NWRule(footer);
    m_createdNotice->setObjectName(QStringLiteral("createdNotice"));
    footerColumn->addWidget(m_createdNotice);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_status = new QLabel(footer);
    m_status->setObjectName(QStringLiteral("submitStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Caps the status at two lines plus 2 points, so a long reason can't push the footer up. With
    // a line spacing of 15 the limit is 32.
    m_status->setMaximumHeight(2 * QFontMetrics(m_status->font()).lineSpacing() + 2);
    buttons->addWidget(m_status, 1);
    buttons->addSpacing(8);
    m_cancel = new NWButton(QStringLiteral("Cancel"), NWButton::Kind::secondary, footer);
    m_cancel->setObjectName(QStringLiteral("sheetCancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &NewWorkspaceSheet::cancel);
    m_primary = new NWButton(QStringLiteral("Start workspace"), NWButton::Kind::primary, footer);
    m_primary->setObjectName(QStringLiteral("startWorkspace"));
    // One button serves two steps. Before a workspace exists it submits; once one exists with a
    // notice to read, the click is the consent that handOver() was waiting for.
    connect(m_primary, &QAbstractButton::clicked, this, [this] {
        if (m_finishing && m_model->createdNotice())
            handOver();
        else
            submit();
    });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_primary);
    footerColumn->addLayout(buttons);
    outer->addWidget(footer);

    // Return in any field of the form presses the primary button, as it does elsewhere.
    for (VarnuField* field : findChildren<VarnuField*>())
        connect(field, &VarnuField::submitted, this, [this] {
            if (m_primary->isEnabled())
                m_primary->click();
        });
    // react() goes first because it updates the finishing state that refresh() reads; in the other
    // order the buttons would show the previous step until the next change.
    connect(m_model.get(), &NewWorkspaceModel::changed, this, [this] {
        react();
        refresh();
    });
    connect(&m_app, &AppModel::changed, this, &NewWorkspaceSheet::followApp);
    // The first sync, then the lists and the chosen host's extras, then the Cursor key.
    followApp();
    detach(m_model->load(), "new workspace load");
    react();
    refresh();
}

NewWorkspaceSheet::~NewWorkspaceSheet() = default;

NewWorkspaceFolderPicker* NewWorkspaceSheet::picker() const {
    // The static cast holds because browse() stores nothing but a PickerOverlay here. The pointer
    // is empty while no picker is open, and the result is then null.
    auto* overlay = static_cast<PickerOverlay*>(m_pickerOverlay.data());
    return overlay ? overlay->picker() : nullptr;
}

// Runs on every app change but syncs only when the token differs. The new token is stored before
// the model is touched, so a nested app change with the same state returns at once.
void NewWorkspaceSheet::followApp() {
    const QString token = syncToken(m_app);
    if (token == m_syncToken)
        return;
    m_syncToken = token;
    std::optional<AccountSummary> account;
    if (m_app.me())
        account = m_app.me()->currentAccount;
    // sync() comes before loadHostExtras(), so the extras are requested with the current hosts
    // already in the model.
    m_model->sync(m_app.hosts(), m_app.workspaces(), account);
    detach(m_model->loadHostExtras(), "new workspace host extras");
}

// What the sheet does when the model moves on: the Cursor key once Cursor is chosen, the
// hand-over once a workspace exists, closing once the session ended, and a reload of the
// app's lists when a failed spawn left a row behind.
void NewWorkspaceSheet::react() {
    // Each block compares the model with the value seen last and stores the new one before acting.
    // The changed signal can arrive many times for one state, and this makes each step run once
    // per transition, even if the action itself causes another change.
    if (m_model->cliAgent() != m_cursorAgent) {
        m_cursorAgent = m_model->cliAgent();
        detach(m_model->loadCursorKeyIfNeeded(), "new workspace cursor key");
    }
    const auto& created = m_model->created();
    const std::optional<QString> createdId = created ? std::optional(created->id) : std::nullopt;
    if (createdId != m_createdId) {
        m_createdId = createdId;
        if (created) {
            // Nothing in the sheet clears this flag again. From here on submit() refuses, so one
            // sheet can't create a second workspace.
            m_finishing = true;
            // A workspace that does not run as asked waits for the person to read why.
            if (!m_model->createdNotice())
                handOver();
        }
    }
    const bool ended = m_model->failure() && m_model->failure()->sessionEnded;
    if (ended != m_sessionEnded) {
        m_sessionEnded = ended;
        if (ended && m_hooks.onDismiss)
            m_hooks.onDismiss();
    }
    if (m_model->staleListGeneration() != m_staleGeneration) {
        m_staleGeneration = m_model->staleListGeneration();
        detach(m_app.reload(), "reload after a failed spawn");
    }
}

// Uses its arguments and no member of the sheet, because the sheet may be gone by the time the
// reload finishes. The workspace and hooks are copies held by the coroutine; the app model is a
// plain pointer and must outlive it. onCreated runs before onDismiss.
QCoro::Task<> NewWorkspaceSheet::handOverTask(AppModel* app, Workspace workspace, Hooks hooks) {
    // The lists hold the new workspace before its tab opens.
    QCoro::Task<> reload = app->reload();
    co_await std::move(reload);
    if (hooks.onCreated)
        hooks.onCreated(workspace);
    if (hooks.onDismiss)
        hooks.onDismiss();
}

// Reached both from react() and from the primary button, so m_handedOver keeps the workspace from
// being opened twice. The flag is set before refresh(), which then disables both buttons and shows
// that the workspace is opening.
void NewWorkspaceSheet::handOver() {
    if (m_handedOver || !m_model->created())
        return;
    m_handedOver = true;
    refresh();
    detach(handOverTask(&m_app, *m_model->created(), m_hooks), "new workspace hand-over");
}

void NewWorkspaceSheet::cancel() {
    // Once a workspace exists, cancelling is allowed only while its notice waits for an answer.
    // This is the same condition by which refresh() enables the Cancel button. Dismissing at that
    // point leaves the workspace in place and only skips opening it.
    if (m_finishing && (m_handedOver || !m_model->createdNotice()))
        return;
    if (m_hooks.onDismiss)
        m_hooks.onDismiss();
}

void NewWorkspaceSheet::submit() {
    if (m_finishing)
        return;
    detach(m_model->submit(Theme::current().isDark(), m_app.pinnedTerminalTheme()),
           "new workspace submit");
}

void NewWorkspaceSheet::browse() {
    // Does nothing while a picker is already up, without a host whose folders could be listed, or
    // while the model is busy.
    if (m_pickerOverlay || m_model->hostId().isEmpty() || m_model->busy())
        return;
    FolderPickerModel::Input input;
    input.hostId = m_model->hostId();
    input.hostName = m_model->hostDisplayName();
    input.extraRoots = m_model->browseRoots().value(m_model->hostId());
    if (m_model->picked())
        input.initialPath = m_model->picked()->path;
    input.emphasiseNewFolder = m_model->source() == NewWorkspaceModel::Source::newFolder;
    // The callbacks live in the picker and hold a guarded pointer, so one that fires after the
    // sheet is destroyed finds null and returns.
    QPointer<NewWorkspaceSheet> self(this);
    auto* picker = new NewWorkspaceFolderPicker(
        std::make_unique<FolderPickerModel>(m_calls, std::move(input)),
        [self](const PickedFolder& folder) {
            if (!self)
                return;
            self->m_model->pick(folder);
            self->closePicker();
        },
        [self] {
            if (self)
                self->closePicker();
        });
    // The form and footer beneath are out of reach (and out of the tab order) meanwhile.
    m_form->setEnabled(false);
    m_footer->setEnabled(false);
    m_pickerOverlay = new PickerOverlay(picker, this);
    const QList<QWidget*> focusable = picker->findChildren<QWidget*>();
    // Focus moves to the first usable control found, so keys go to the picker and not to the
    // disabled form. isVisibleTo() asks about visibility relative to the picker and so skips
    // hidden panels even if the sheet isn't on screen yet.
    for (QWidget* w : focusable)
        if (w->isVisibleTo(picker) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
}

void NewWorkspaceSheet::closePicker() {
    if (!m_pickerOverlay)
        return;
    // The pointer is cleared first, so picker() returns null and a second call does nothing.
    // Deletion is deferred because this usually runs inside a callback of the picker, whose code
    // is still on the stack; deleting it at once would pull the object from under its own handler.
    QWidget* overlay = m_pickerOverlay;
    m_pickerOverlay = nullptr;
    overlay->hide();
    overlay->deleteLater();
    // Enabled before the focus is set, since setFocus() has no effect on a disabled widget.
    // Children that refresh() disabled on their own stay disabled when their parent comes back.
    m_form->setEnabled(true);
    m_footer->setEnabled(true);
    refresh();
    if (QWidget* browse = findChild<QWidget*>(QStringLiteral("browseFolder")))
        browse->setFocus(Qt::OtherFocusReason);
}

// The order decides: the consent case is tested first because m_finishing is also true there, and
// the second test would otherwise answer "Starting…".
QString NewWorkspaceSheet::primaryTitle() const {
    if (m_finishing && m_model->createdNotice() && !m_handedOver)
        return QStringLiteral("Open it anyway");
    if (m_model->busy() || m_finishing)
        return QStringLiteral("Starting\u2026");
    if (m_model->source() == NewWorkspaceModel::Source::clone)
        return QStringLiteral("Clone & start");
    return QStringLiteral("Start workspace");
}

// Rebuilds what is shown from the model and the sheet's own flags, so it can run at any time and
// any number of times. New state has to be reflected here and not in the handler that changes it.
void NewWorkspaceSheet::refresh() {
    const NewWorkspaceModel& m = *m_model;
    m_where->refresh();
    m_how->refresh();
    const auto& failure = m.failure();
    m_failureRow->setVisible(failure.has_value());
    if (failure) {
        // The footer knows two tones for a failure: waiting is kept, and whatever else the model
        // reports is shown as failed.
        m_failure->setNotice(failure->text,
                             failure->tone == Tone::waiting ? Tone::waiting : Tone::failed);
        m_retry->setVisible(failure->canRetry);
        m_retry->setEnabled(!m.busy());
    }
    // True only between the creation of a workspace that has a notice and the person's decision.
    // It drives the notice, the status text and both buttons, so they can't disagree.
    const bool awaitingConsent = m_finishing && m.createdNotice() && !m_handedOver;
    m_createdNotice->setVisible(awaitingConsent);
    if (awaitingConsent)
        m_createdNotice->setNotice(*m.createdNotice(), Tone::waiting);
    const std::optional<QString> blocking = m.blockingReason();
    QString status;
    Role colour = Role::TextMid;
    // The most advanced state wins: opening, then waiting for the host, then the reason the form
    // can't be submitted. While consent is awaited the first branch is skipped, and with the model
    // idle the line stays empty beside the notice.
    if (m_finishing && !awaitingConsent) {
        status = QStringLiteral("Started. Opening it\u2026");
    } else if (m.busy()) {
        status = QStringLiteral("Waiting for ") + m.hostDisplayName() +
                 QStringLiteral(" to answer\u2026");
    } else if (blocking && !m_finishing) {
        status = *blocking;
        colour = Role::TextDim;
    }
    m_status->setText(status);
    QPalette qp = m_status->palette();
    qp.setColor(QPalette::WindowText, currentPalette().color(colour));
    m_status->setPalette(qp);
    m_cancel->setEnabled(!m_finishing || awaitingConsent);
    m_primary->setTitle(primaryTitle());
    // Consent enables the button whatever the form says, because the workspace already exists and
    // blocking reasons no longer matter. Otherwise all three conditions must be clear.
    m_primary->setEnabled(awaitingConsent || (!m.busy() && !blocking && !m_finishing));
}

void NewWorkspaceSheet::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        // Return is consumed even when the button is disabled, so it doesn't travel on to the
        // widgets behind the sheet. click() goes through the button's own handler, which picks
        // between submitting and opening.
        if (m_primary->isEnabled())
            m_primary->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NewWorkspaceSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), currentPalette().bgElev);
}

}  // namespace varnu
