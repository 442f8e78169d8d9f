/*
 * Lays out the form rows that choose and configure the coding agent, and keeps them in step with
 * the form model. The constructor makes each control once and wires its edit signal to a setter on
 * the model; refresh() goes the other way, copying values, visibility and enabled state from the
 * model into the same widgets. No control updates a sibling directly, so a dependency between two
 * fields belongs in refresh(). The section doesn't listen to the model itself: its owner has to
 * call refresh() after a change, as the sheet does.
 */
#include "features/new_workspace/ui/NewWorkspaceHowSection.h"

#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "design/ui/BareBox.h"
#include "design/ui/BillingWebLink.h"
#include "design/ui/VarnuField.h"
#include "features/new_workspace/NewWorkspaceModel.h"
#include "features/new_workspace/ui/NWCliAgentTiles.h"
#include "features/new_workspace/ui/NewWorkspaceCLIOptions.h"
#include "features/new_workspace/ui/NewWorkspaceControls.h"
#include "features/new_workspace/ui/NewWorkspaceLayout.h"

namespace varnu {

namespace {
// Why Cursor, started by the agent, cannot read its own sign-in, and how to give it a key.
const QUrl kCursorLoginDoc(QStringLiteral("https://varnu.dev/docs/troubleshooting/cursor-login"));
}  // namespace

// Picks the text from the flag alone, with no access to the model, so it can be called without a
// section. refresh() asks for it again on each pass, which is how the hint follows the radios.
QString NewWorkspaceHowSection::isolationHint(bool worktree) {
    if (worktree)
        return QStringLiteral(
            "Runs in its own git worktree, so this session can't collide with your other "
            "branches or with another workspace on the same repository. Deleting the workspace "
            "deletes that worktree \u2014 and anything uncommitted in it.");
    return QStringLiteral(
        "Runs the CLI in your project folder itself. Quicker to start, but two "
        "workspaces in one folder share its files.");
}

// The same field means two things: with a worktree the branch is where the worktree is created,
// without one it is only a recorded label. The hint has to change with the mode or it would
// promise a checkout that direct mode doesn't do.
QString NewWorkspaceHowSection::branchHint(bool worktree) {
    if (worktree)
        return QStringLiteral(
            "The worktree is created on this branch. Leave it blank for the repository's "
            "default.");
    return QStringLiteral(
        "Recorded with the workspace, and shown in the list. The agent does NOT "
        "check it out: the session runs in the folder on whatever branch it is "
        "already on.");
}

// The model is held by reference and must outlive the section. Several widgets are made here
// without a parent; they get an owner when a row or a stack's layout takes them in, so each one
// has to end up in some row.
NewWorkspaceHowSection::NewWorkspaceHowSection(NewWorkspaceModel& model,
                                               std::function<void()> openAgentSettings,
                                               QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("howSection"));
    auto* column = BareBox::columnOf(this, 12);

    // The tiles only report the choice. The new selection is drawn when refresh() reads the agent
    // back from the model.
    m_tiles = new NWCliAgentTiles([this](CLIAgent agent) { m_model.setCliAgent(agent); });
    m_tiles->setObjectName(QStringLiteral("agentTiles"));
    column->addWidget(new NWRow(QStringLiteral("CLI agent"), m_tiles, this));

    m_cursorKey = makeTextField(QStringLiteral("paste your Cursor API key"), true);
    m_cursorKey->setObjectName(QStringLiteral("cursorKey"));
    m_cursorKey->setFieldName(QStringLiteral("Cursor key"));
    connect(m_cursorKey, &VarnuField::textEdited, this,
            [this](const QString& t) { m_model.setCursorKeyOverride(t); });
    m_cursorNotice = new NWRule;
    m_cursorNotice->setObjectName(QStringLiteral("cursorNotice"));
    m_cursorLinks = new QWidget;
    auto* links = BareBox::rowOf(m_cursorLinks, 12);
    // An empty std::function would throw when called, so the button is left out altogether when
    // there is nothing to open. The lambda keeps its own copy of the function, because the
    // parameter is gone by the time of a click.
    if (openAgentSettings) {
        auto* settings = new NWButton(QStringLiteral("Open Settings \u25b8 Agents"),
                                      NWButton::Kind::secondary, m_cursorLinks);
        settings->setObjectName(QStringLiteral("openAgentSettings"));
        connect(settings, &QAbstractButton::clicked, this,
                [openAgentSettings] { openAgentSettings(); });
        links->addWidget(settings);
    }
    links->addWidget(new BillingWebLink(QStringLiteral("Why Cursor can't sign itself in"),
                                        kCursorLoginDoc, m_cursorLinks));
    links->addStretch(1);
    // The field, the notice and the links share one row, so hiding m_cursorRow hides all three,
    // whatever their own visibility says.
    m_cursorRow = new NWRow(QStringLiteral("Cursor key"),
                            nwStack({m_cursorKey, m_cursorNotice, m_cursorLinks}, 6));
    column->addWidget(m_cursorRow);

    m_branch = makeMonoField(QStringLiteral("main"));
    m_branch->setObjectName(QStringLiteral("branch"));
    m_branch->setFieldName(QStringLiteral("Branch"));
    connect(m_branch, &VarnuField::textEdited, this,
            [this](const QString& t) { m_model.setBranch(t); });
    m_branchHint = new NWHint;
    m_branchRow = new NWRow(QStringLiteral("Branch"), nwStack({m_branch, m_branchHint}, 6));
    column->addWidget(m_branchRow);

    auto* radios = new QWidget;
    auto* radioLine = BareBox::rowOf(radios, 20);
    m_direct = new NWRadio(QStringLiteral("Direct"), radios);
    m_direct->setObjectName(QStringLiteral("modeDirect"));
    m_worktree = new NWRadio(QStringLiteral("Worktree"), radios);
    m_worktree->setObjectName(QStringLiteral("modeWorktree"));
    // Both radios write through the model's mode instead of switching each other off; refresh()
    // then sets the pair from that single value.
    connect(m_direct, &QAbstractButton::clicked, this,
            [this] { m_model.setMode(WorkspaceMode::direct); });
    connect(m_worktree, &QAbstractButton::clicked, this,
            [this] { m_model.setMode(WorkspaceMode::worktree); });
    radioLine->addWidget(m_direct);
    radioLine->addWidget(m_worktree);
    radioLine->addStretch(1);
    m_isolationHint = new NWHint;
    m_isolationRow = new NWRow(QStringLiteral("Isolation"), nwStack({radios, m_isolationHint}, 6));
    column->addWidget(m_isolationRow);

    m_name = makeTextField(QStringLiteral("optional"), false);
    m_name->setObjectName(QStringLiteral("workspaceName"));
    m_name->setFieldName(QStringLiteral("Name"));
    connect(m_name, &VarnuField::textEdited, this,
            [this](const QString& t) { m_model.setName(t); });
    column->addWidget(new NWRow(
        QStringLiteral("Name"),
        nwStack({m_name, new NWHint(QStringLiteral(
                             "Left blank, the workspace is named after the branch and the "
                             "project."))},
                6)));

    m_e2e = new NWCheckbox(QStringLiteral("Zero-knowledge mode"), QStringLiteral("lock.fill"));
    m_e2e->setObjectName(QStringLiteral("zeroKnowledge"));
    // Listens to clicked and not toggled: setChecked() in refresh() emits toggled but not clicked,
    // so copying the model's value into the box can't write back to the model.
    connect(m_e2e, &QAbstractButton::clicked, this, [this](bool on) { m_model.setE2E(on); });
    m_e2eNotice = new NWRule;
    m_e2eNotice->setObjectName(QStringLiteral("e2eNotice"));
    column->addWidget(new NWRow(
        QStringLiteral("Encryption"),
        nwStack({m_e2e,
                 new NWHint(QStringLiteral("Encrypts the terminal stream end to end between the "
                                           "device you open it on and your agent. The Varnu "
                                           "server only ever sees ciphertext.")),
                 m_e2eNotice},
                6)));

    m_options = new NewWorkspaceCLIOptions(model);
    column->addWidget(new NWRow(QStringLiteral("CLI options"), m_options, this));
    // Has to come last, since refresh() dereferences the controls made above, m_options included.
    refresh();
}

void NewWorkspaceHowSection::refresh() {
    const NewWorkspaceModel& m = m_model;
    const bool busy = m.busy();
    // The availability callback asks the model about the agent it is given, so the answer isn't
    // stored here. The last argument is false while the model is busy.
    m_tiles->setState(
        m.cliAgent(), [this](CLIAgent a) { return m_model.cliUnavailable(a); }, !busy);

    const bool cursor = m.cliAgent() == CLIAgent::cursor;
    m_cursorRow->setVisible(cursor);
    // Both steps are needed: the saved-key state may be missing, and when present it may still say
    // that no key is set. Either case counts as not saved, and the placeholder then asks for a
    // key.
    const bool saved = m.cursorKeySaved() && m.cursorKeySaved()->set;
    m_cursorKey->setPlaceholder(saved ? QStringLiteral("leave blank to use your saved key")
                                      : QStringLiteral("paste your Cursor API key"));
    syncFieldText(m_cursorKey, m.cursorKeyOverride());
    const auto notice = m.cursorNotice();
    m_cursorNotice->setVisible(notice.has_value());
    if (notice)
        m_cursorNotice->setNotice(notice->text, notice->tone);
    // The settings and help links appear only with a notice in the waiting tone. A notice in
    // another tone stands without them, and no notice hides them too.
    m_cursorLinks->setVisible(notice && notice->tone == Tone::waiting);

    const bool worktree = m.mode() == WorkspaceMode::worktree;
    // A branch can be named only for an existing folder that has been picked and is a git
    // repository. The order matters: picked() is tested before isGit is read through it. With the
    // clone source, for example, the row is hidden even if a folder was picked earlier.
    m_branchRow->setVisible(m.source() == NewWorkspaceModel::Source::existing && m.picked() &&
                            m.picked()->isGit);
    syncFieldText(m_branch, m.branch());
    m_branch->setEditable(!busy);
    m_branchHint->setText(branchHint(worktree));
    m_isolationRow->setVisible(m.showsIsolation());
    // Each radio is compared with the mode separately, so neither depends on the state the other
    // was left in by a click.
    m_direct->setOn(m.mode() == WorkspaceMode::direct);
    m_worktree->setOn(worktree);
    m_direct->setEnabled(!busy);
    m_worktree->setEnabled(!busy);
    m_isolationHint->setText(isolationHint(worktree));
    syncFieldText(m_name, m.name());
    m_e2e->setChecked(m.e2e());
    m_e2e->setEnabled(!busy);
    const auto e2e = m.e2eNotice();
    // Visibility is set on both paths, but the text only when there is a notice; a hidden line may
    // keep its old text, which is replaced before it shows again.
    m_e2eNotice->setVisible(e2e.has_value());
    if (e2e)
        m_e2eNotice->setNotice(e2e->text, e2e->tone);
    // The options are a nested section with the same contract, so they are refreshed from here and
    // need no call from the sheet.
    m_options->refresh();
}

}  // namespace varnu
