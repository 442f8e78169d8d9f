/*
 * Builds and drives the form that edits a host's extra picker folders. BrowseRootsEditor holds the
 * list and its load state, and the widgets are drawn from it. rebuildRows recreates the row
 * widgets when entries or the load state change, while refresh updates the buttons, the problem
 * line and the height without touching the rows, so the two are called in that order. load and
 * save are coroutines that can resume after the sheet is gone, so they check a guarded pointer
 * before using members again. Each change signal from the model also leads to refresh, which swaps
 * the form for the gone note once the host can't be found.
 */
#include "features/hosts/ui/HostBrowseRootsSheet.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "design/Scale.h"
#include "design/ui/BareBox.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/ui/HostSheetParts.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsRule.h"
#include "features/hosts/ui/HostsText.h"
#include "platform/Cancellation.h"
#include "state/NavigationData.h"

namespace varnu {

namespace {

// An unknown flag counts as permission, so only an explicit false blocks editing. With
// host.isOwner unset and model.isOwner() false the result is false; with both unset it is true.
bool mayEdit(const AgentHost& host, const HostsModel& model) {
    return host.isOwner.value_or(true) && model.isOwner().value_or(true);
}
}  // namespace

// The initialiser of m_editor reads m_host, not the moved-from parameter. That works because
// m_host is declared before m_editor in the class, and members are initialised in declaration
// order, so keep the two in that order.
HostBrowseRootsSheet::HostBrowseRootsSheet(HostsModel& model, AgentHost host,
                                           std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      m_model(&model),
      m_host(std::move(host)),
      m_close(std::move(close)),
      m_editor(mayEdit(m_host, model)) {
    setObjectName(QStringLiteral("hostBrowseRootsSheet"));
    const QString title =
        QStringLiteral("Folders the picker may reach on ") + hostDisplayName(m_host);
    setAccessibleName(title);
    setFixedWidth(kWidth);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(Spacing::section, Spacing::section, Spacing::section, Spacing::section);
    l->setSpacing(Spacing::l);
    l->addWidget(HostsText::semibold(title, TypeScale::title, Role::Text));
    m_body = new QWidget(this);
    auto* body = BareBox::columnOf(m_body, Spacing::l);
    body->addWidget(HostsText::label(
        QStringLiteral("The folder picker always offers the home directory of the UNIX user you "
                       "are mapped to. Add absolute paths here to offer more — a shared checkout "
                       "under /srv, say. The agent still lists them as your UNIX user, so this "
                       "changes what you are shown, not what you may read."),
        TypeScale::footnote, Role::TextMid, true));
    // At most one of these notes appears. The foreign host is tested first, so someone who is
    // neither in the owning organisation nor an owner of their own reads about the other
    // organisation.
    if (!m_host.isOwner.value_or(true))
        body->addWidget(new HostsRule(QStringLiteral("This agent belongs to another organisation, "
                                                     "and only it can change these. You can see "
                                                     "them here."),
                                      HostsTone::quiet));
    else if (!model.isOwner().value_or(true))
        body->addWidget(new HostsRule(QStringLiteral("Only an owner of this organisation can "
                                                     "change these. You can see them here."),
                                      HostsTone::quiet));

    auto* scroll = new QScrollArea(m_body);
    // fitRows finds the scroll area by this name, because no member points to it. Change both
    // together, or the area stops following the height of its rows.
    scroll->setObjectName(QStringLiteral("hostRootsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(kRowsMaxHeight);
    scroll->viewport()->setAutoFillBackground(false);
    SlimScrollBars::apply(scroll);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    m_rows = new QWidget;
    m_rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, Spacing::xxs, 0, Spacing::xxs);
    m_rowsLayout->setSpacing(Spacing::m);
    scroll->setWidget(m_rows);
    body->addWidget(scroll);

    auto* addLine = new QHBoxLayout;
    addLine->setSpacing(Spacing::m);
    m_add = new HostsButton(QStringLiteral("Add a folder"), HostsButton::Kind::quiet, m_body);
    m_add->setObjectName(QStringLiteral("hostRootsAdd"));
    // The rebuild has to come before the search for the new field. Rows from before the rebuild
    // are still children of m_rows at this point, since they are deleted later, but the fresh ones
    // come after them in child order, so the last field found belongs to the entry just added.
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (m_editor.add()) {
            rebuildRows();
            refresh();
            const QList<VarnuField*> fields = m_rows->findChildren<VarnuField*>();
            if (!fields.isEmpty())
                fields.last()->focusField();
        }
    });
    addLine->addWidget(m_add);
    m_limit =
        HostsText::label(QStringLiteral("%1 is the maximum.").arg(BrowseRootsEditor::kMaxRoots),
                         TypeScale::caption, Role::TextFaint);
    addLine->addWidget(m_limit);
    addLine->addStretch(1);
    body->addLayout(addLine);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::m);
    buttons->addStretch(1);
    m_save = HostSheetParts::addCancelSave(
        buttons, m_body, QStringLiteral("hostRoots"), [this] { m_close(); },
        [this] { detach(save(), "save browse roots"); });
    body->addLayout(buttons);
    l->addWidget(m_body);

    // The connection is made before load starts, so changes the model signals during loading
    // already reach refresh. The two calls after it draw the initial state.
    connect(&model, &HostsModel::changed, this, &HostBrowseRootsSheet::refresh);
    rebuildRows();
    refresh();
    detach(load(), "load browse roots");
}

// The locals live in the coroutine frame and stay valid if the sheet is destroyed while the
// request runs. After the co_await, members may be touched only once both pointers have been found
// non-null.
QCoro::Task<> HostBrowseRootsSheet::load() {
    QPointer<HostBrowseRootsSheet> self(this);
    QPointer<HostsModel> model = m_model;
    const QString id = m_host.id;
    if (!model)
        co_return;
    m_editor.reloading();
    refresh();
    QCoro::Task<> loading = model->loadRoots(id, true);
    co_await std::move(loading);
    if (!self || !model)
        co_return;
    // Only a load that answered counts: a failed one leaves nothing the person could edit
    // without losing folders they were never shown.
    const auto state = model->roots().constFind(id);
    // Three outcomes are told apart: no entry or one not marked loaded gives the general message,
    // an entry with a failure gives that failure's text, and otherwise the paths go to the editor.
    // An empty path list is a successful load.
    if (state == model->roots().constEnd() || !state->loaded)
        m_editor.loadFailed(QStringLiteral("The folders of this machine could not be read."));
    else if (state->failure)
        m_editor.loadFailed(*state->failure);
    else
        m_editor.loaded(state->paths);
    rebuildRows();
    refresh();
}

// Does nothing unless the editor allows saving. The list is copied out before the request starts,
// and an empty result from saveRoots means it was accepted.
QCoro::Task<> HostBrowseRootsSheet::save() {
    if (!m_editor.canSave() || !m_model)
        co_return;
    QPointer<HostBrowseRootsSheet> self(this);
    const std::vector<QString> list = m_editor.toSave();
    QCoro::Task<std::optional<QString>> saving = m_model->saveRoots(list, m_host);
    std::optional<QString> refused = co_await std::move(saving);
    if (!self)
        co_return;
    // The close callback may destroy the sheet, so the coroutine returns straight after it without
    // touching a member.
    if (!refused) {
        m_close();
        co_return;
    }
    // A refusal keeps the sheet and its entries open and hands the reason to the editor. The rows
    // are then redrawn from the editor, not from the model.
    m_editor.setRejected(std::move(refused));
    rebuildRows();
    refresh();
}

// Widgets are removed with deleteLater because this can run inside a click on a Remove or \"Try
// again\" button that sits in one of them, and deleting the sender during its own signal would
// crash. Items from takeAt belong to the caller and don't own their widget, so they are deleted
// separately.
void HostBrowseRootsSheet::rebuildRows() {
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old line is now due for deletion, so the pointer must not outlive this call unless the
    // failed branch below sets it again.
    m_loadLine = nullptr;
    if (m_editor.load() == BrowseRootsEditor::Load::loading) {
        m_rowsLayout->addWidget(
            HostsText::label(QStringLiteral("Loading…"), TypeScale::footnote, Role::TextFaint));
    } else if (m_editor.load() == BrowseRootsEditor::Load::failed) {
        m_loadLine = new HostsRule(
            m_editor.loadFailure().value_or(QString()), HostsTone::failed, std::nullopt,
            {HostsRuleAction::make(QStringLiteral("Try again"),
                                   [this] { detach(load(), "load browse roots"); })});
        m_loadLine->setObjectName(QStringLiteral("hostRootsLoadFailure"));
        m_rowsLayout->addWidget(m_loadLine);
    } else if (m_editor.rows().isEmpty()) {
        m_rowsLayout->addWidget(HostsText::label(
            QStringLiteral("No extra folders. The picker offers the home directory only."),
            TypeScale::footnote, Role::TextDim));
    }
    // Entries get fields only when the load state is ready. While loading or after a failure, the
    // single line added above is all the area holds.
    if (m_editor.load() != BrowseRootsEditor::Load::ready)
        return;
    for (const BrowseRootsEditor::Entry& entry : m_editor.rows()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("hostRootRow"));
        auto* rl = BareBox::columnOf(row, Spacing::xs);
        auto* line = new QHBoxLayout;
        line->setSpacing(Spacing::m);
        auto* field = new VarnuField(row);
        field->setObjectName(QStringLiteral("hostRootField"));
        field->setPlaceholder(QStringLiteral("/srv/checkouts"));
        field->setFieldName(QStringLiteral("Folder"));
        field->setText(entry.value);
        field->setEditable(m_editor.canEdit());
        line->addWidget(field, 1);
        auto* remove =
            new HostsButton(QStringLiteral("Remove"), HostsButton::Kind::destructive, row);
        remove->setObjectName(QStringLiteral("hostRootRemove"));
        remove->setAccessibleName(QStringLiteral("Remove ") + entry.value);
        remove->setEnabled(m_editor.canEdit());
        line->addWidget(remove);
        rl->addLayout(line);
        auto* note = HostsText::label(QString(), TypeScale::caption, Role::Danger, true, row);
        note->setObjectName(QStringLiteral("hostRootNote"));
        rl->addWidget(note);
        // The handlers keep the id and not the entry, because the reference points into the
        // editor's list, which changes as folders are added and removed. They look the entry up
        // again on each use, and an id that is no longer there simply matches nothing.
        const QUuid id = entry.id;
        auto showNote = [this, id, note] {
            for (const BrowseRootsEditor::Entry& e : m_editor.rows())
                if (e.id == id) {
                    const std::optional<QString> text = m_editor.noteFor(e);
                    note->setText(text.value_or(QString()));
                    note->setVisible(text.has_value());
                }
        };
        showNote();
        // Typing updates the editor and this row's note but doesn't call rebuildRows, which would
        // replace the field under the cursor.
        connect(field, &VarnuField::textEdited, this, [this, id, showNote](const QString& text) {
            m_editor.edit(id, text);
            showNote();
            refresh();
        });
        connect(remove, &QAbstractButton::clicked, this, [this, id] {
            m_editor.remove(id);
            rebuildRows();
            refresh();
        });
        m_rowsLayout->addWidget(row);
    }
}

// Once m_gone is set, later model changes are ignored, so the note stays even if the host comes
// back to the list.
void HostBrowseRootsSheet::refresh() {
    if (!m_model || m_gone)
        return;
    if (!m_model->host(m_host.id)) {
        m_gone = HostSheetParts::showGone(m_body, m_close, this);
        return;
    }
    const bool full = m_editor.rows().size() >= BrowseRootsEditor::kMaxRoots;
    m_add->setEnabled(m_editor.canAdd());
    m_limit->setVisible(full);
    const std::optional<QString> problem = m_editor.firstProblem();
    // The problem line is made anew on each refresh. The pointer is cleared at once, because the
    // branch that sets it again may be skipped.
    delete m_problem;
    m_problem = nullptr;
    if (problem && m_editor.canEdit()) {
        m_problem = new HostsRule(*problem, HostsTone::failed, std::nullopt, {}, m_body);
        m_problem->setObjectName(QStringLiteral("hostRootsProblem"));
        auto* body = static_cast<QVBoxLayout*>(m_body->layout());
        // The button row is the last item of the body, so the line goes just above it. With the
        // intro, scroll area, add line and buttons, count is 4 and the index is 3.
        body->insertWidget(body->count() - 1, m_problem);
    }
    m_save->setBusy(m_model->isBusy({HostsTask::Kind::saveRoots, m_host.id, {}}));
    m_save->setEnabled(m_editor.canSave());
    fitRows();
}

// The rows' area is as tall as its rows, up to its maximum, and scrolls beyond. A scroll area
// keeps the size hint of the rows it first held, so rows added later, or a note under one,
// would be cut instead of making room.
void HostBrowseRootsSheet::fitRows() {
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("hostRootsScroll"));
    if (!scroll)
        return;
    // Rows just added are shown by their layout a turn later, and until then it counts them
    // as empty.
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        if (QWidget* w = m_rowsLayout->itemAt(i)->widget();
            w && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->show();
    // Before the first layout the viewport may have no width yet, so the rows' own preferred width
    // stands in for it.
    const int width =
        scroll->viewport()->width() > 0 ? scroll->viewport()->width() : m_rows->sizeHint().width();
    // Wrapped notes get taller as the width shrinks, so the height is asked for at the actual
    // width whenever the layout supports that.
    const int rows =
        m_rows->hasHeightForWidth() ? m_rows->heightForWidth(width) : m_rows->sizeHint().height();
    // Rows needing 90 pixels give a height of 90, while rows needing 400 give 260 and scroll.
    scroll->setFixedHeight(std::min(kRowsMaxHeight, rows));
}

}  // namespace varnu
