/*
 * Builds the form's controls once, from the host down to the recent projects, and then keeps them
 * matching the form model. Data runs in a circle: a control's handler writes the user's choice to
 * the model, and refresh() reads the model back into the controls. No handler here calls refresh()
 * itself, so it has to run after a model change for the result to show. The recent rows are the
 * one part made anew rather than updated, and only when what they depend on differs from the copy
 * kept from the last time.
 */
#include "features/new_workspace/ui/NewWorkspaceWhereSection.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/ClearLayout.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedPaint.h"
#include "design/ui/VarnuField.h"
#include "features/new_workspace/NewWorkspaceModel.h"
#include "features/new_workspace/ui/NewWorkspaceControls.h"
#include "features/new_workspace/ui/NewWorkspaceLayout.h"

namespace varnu {

namespace {
constexpr int kRecentHeight = 26;
const QString kEm = QStringLiteral(" \u2014 ");

using Source = NewWorkspaceModel::Source;

// The numbers are positions in the title list given to the segmented control, and the handler of
// its chosen signal maps them back. All three places must change together. The switch has no
// default, so a compiler can warn when a new source is not handled, and the last case leaves by
// the final return.
int sourceIndex(Source s) {
    switch (s) {
        case Source::existing:
            return 0;
        case Source::clone:
            return 1;
        case Source::newFolder:
            break;
    }
    return 2;
}

QString folderLabel(Source s) {
    switch (s) {
        case Source::existing:
            return QStringLiteral("Folder");
        case Source::clone:
            return QStringLiteral("Target folder");
        case Source::newFolder:
            break;
    }
    return QStringLiteral("Project folder");
}

// One recent project: label, host, path (its start cut), and "in use" / "non-git" marks.
class RecentRow final : public ThemedPaint<QAbstractButton> {
public:
    // The selected mark is fixed for the row's lifetime, so a new selection needs new rows, which
    // rebuildRecents() makes.
    RecentRow(RecentProject project, bool selected, QWidget* parent)
        : ThemedPaint(parent), m_project(std::move(project)), m_selected(selected) {
        setFixedHeight(kRecentHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The row draws its text by hand and sets no button text, so a screen reader needs this
        // name to have something to read out.
        setAccessibleName(m_project.label + QStringLiteral(", ") + m_project.agentHostHostname +
                          QStringLiteral(", ") + m_project.path);
        // The painted path may be cut short, and the tooltip gives it in full.
        setToolTip(m_project.path);
    }

protected:
    // Fills the row from both ends: first the marks from the right edge inwards, then label, host
    // and path from the left in the room that remains. The marks have to come first, because they
    // move the limit the text is cut to.
    void paint(QPainter& p, const Palette& pal) override {
        if (m_selected)
            Shapes::fill(p, QRectF(rect()), Radius::control, pal.selected);
        qreal right = width() - 8;
        const QFont small = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
        const QFontMetricsF sm(small);
        p.setFont(small);
        auto mark = [&](const QString& text, const QColor& colour) {
            const qreal w = sm.horizontalAdvance(text);
            p.setPen(colour);
            p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter, text);
            right -= w + 8;
        };
        // Drawn first, so "non-git" sits at the far right, with "in use" to its left when both
        // apply.
        if (!m_project.isGit)
            mark(QStringLiteral("non-git"), pal.textDim);
        if (m_project.hasLiveWorkspace)
            mark(QStringLiteral("in use"), pal.textMid);
        // Adds to the gap each mark already leaves. In a row 300 wide with one mark 40 wide, right
        // goes from 292 to 244 and then to 236, so the text ends 16 before the mark, which starts
        // at 252.
        right -= 8;
        qreal x = 8;
        const QFont label = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
        const QFont mono = VarnuFont::monospace(TypeScale::caption);
        // Draws one text at x and moves x past it. The width is the smallest of the text's own
        // width, the room left and the cap. Once x reaches the limit, later pieces are left out,
        // so a very long label can push out the host and the path.
        auto piece = [&](const QString& text, const QFont& font, const QColor& colour,
                         Qt::TextElideMode mode, qreal cap) {
            if (x >= right)
                return;
            const QFontMetricsF fm(font);
            const qreal w = std::min({fm.horizontalAdvance(text), right - x, cap});
            p.setFont(font);
            p.setPen(colour);
            p.drawText(QRectF(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       fm.elidedText(text, mode, w));
            x += w + 8;
        };
        // The cap of 1e6 is far wider than a row, so in practice the room left is what limits
        // these three pieces.
        piece(m_project.label, label, pal.text, Qt::ElideRight, 1e6);
        piece(m_project.agentHostHostname, mono, pal.textDim, Qt::ElideRight, 1e6);
        // Cut at the start, because the last folders of a path are what tell two projects apart.
        piece(m_project.path, mono, pal.textFaint, Qt::ElideLeft, 1e6);
    }

private:
    RecentProject m_project;
    bool m_selected;
};
}  // namespace

// A host id that matches none of the listed hosts is treated like no choice at all. An empty list
// counts as "No agent" only after the first sync, since before that it merely means the hosts have
// not arrived.
QString NewWorkspaceWhereSection::hostTitle(const NewWorkspaceModel& model) {
    for (const AgentHost& h : model.hosts())
        if (h.id == model.hostId())
            return NewWorkspaceModel::displayNameOf(h);
    if (model.didSync() && model.hosts().isEmpty())
        return QStringLiteral("No agent");
    return QStringLiteral("Choose\u2026");
}

// The status is tested first, so a host that is not online shows its status even where the user
// has an active mapping. No matching host, no mapping or an inactive one gives no detail.
std::optional<QString> NewWorkspaceWhereSection::hostDetail(const NewWorkspaceModel& model) {
    for (const AgentHost& h : model.hosts()) {
        if (h.id != model.hostId())
            continue;
        if (h.status != u"online")
            return h.status;
        if (h.youAre && h.youAre->status == u"active")
            return h.youAre->username;
        return std::nullopt;
    }
    return std::nullopt;
}

QStringList NewWorkspaceWhereSection::pickedMarks(const PickedFolder& folder) {
    QStringList marks;
    if (folder.isGit)
        marks << QStringLiteral("git");
    // Whether the folder is empty may be unknown, and unknown gives no mark. A folder picked from
    // the recent list is such a case.
    if (folder.isEmpty.value_or(false))
        marks << QStringLiteral("empty");
    return marks;
}

// Creates the controls from top to bottom and leaves their contents to refresh(). The control
// pointers have no value until they are assigned here, so nothing may call refresh() before the
// last of them exists.
NewWorkspaceWhereSection::NewWorkspaceWhereSection(NewWorkspaceModel& model,
                                                   std::function<void()> browse, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("whereSection"));
    auto* column = BareBox::columnOf(this, 12);

    m_host = new NWMenuField([this](QMenu& menu) {
        for (const AgentHost& h : m_model.sortedHosts()) {
            QString title = NewWorkspaceModel::displayNameOf(h);
            if (h.status != u"online")
                title += kEm + h.status;
            QAction* action = menu.addAction(title);
            action->setObjectName(QStringLiteral("host:") + h.id);
            // The id is copied for the handler, as h refers to an element of a list that is gone
            // by the time the entry is chosen.
            const QString id = h.id;
            connect(action, &QAction::triggered, this, [this, id] { m_model.selectHost(id); });
        }
    });
    m_host->setObjectName(QStringLiteral("hostMenu"));
    column->addWidget(new NWRow(QStringLiteral("Agent"), m_host, this));
    m_hostNotice = new NWRule(this);
    m_hostNotice->setObjectName(QStringLiteral("hostNotice"));
    column->addWidget(m_hostNotice);

    m_source = new NWSegmented({QStringLiteral("Open project"), QStringLiteral("Clone from Git"),
                                QStringLiteral("New project")},
                               this);
    m_source->setObjectName(QStringLiteral("sourceControl"));
    // The reverse of sourceIndex(): 0 is existing, 1 is clone, and another index means a new
    // folder.
    connect(m_source, &NWSegmented::chosen, this, [this](int index) {
        m_model.select(index == 0   ? Source::existing
                       : index == 1 ? Source::clone
                                    : Source::newFolder);
    });
    m_sourceHint = new NWHint({}, this);
    column->addWidget(new NWRow(QStringLiteral("Source"), nwStack({m_source, m_sourceHint}, 6)));

    auto* folderLine = new QWidget;
    auto* line = BareBox::rowOf(folderLine, 8);
    m_well = new NWPathWell(folderLine);
    m_well->setObjectName(QStringLiteral("pickedFolder"));
    m_nothing = new QLabel(folderLine);
    m_nothing->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    m_nothing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_browse = new NWButton(QStringLiteral("Browse\u2026"), NWButton::Kind::secondary, folderLine);
    m_browse->setObjectName(QStringLiteral("browseFolder"));
    // The callback is moved into the handler, so the browse parameter must not be used further
    // down. The test is needed because calling an empty std::function throws.
    connect(m_browse, &QAbstractButton::clicked, this, [browse = std::move(browse)] {
        if (browse)
            browse();
    });
    // The path and the "nothing picked" text both stretch, but refresh() shows just one of them,
    // so the button keeps its place at the end of the line.
    line->addWidget(m_well, 1);
    line->addWidget(m_nothing, 1);
    line->addWidget(m_browse);
    m_newFolderHint = new NWHint(
        QStringLiteral("Use New folder in the picker to create it, then Use this folder \u2014 the "
                       "folder you land in is the project, so there's nothing to name twice."),
        this);
    m_folderRow = new NWRow(QStringLiteral("Folder"), nwStack({folderLine, m_newFolderHint}, 6));
    column->addWidget(m_folderRow);
    m_collision = new NWRule(this);
    m_collision->setObjectName(QStringLiteral("collisionNotice"));
    column->addWidget(m_collision);
    m_cloneTarget = new NWRule(this);
    m_cloneTarget->setObjectName(QStringLiteral("cloneTargetNotice"));
    column->addWidget(m_cloneTarget);

    m_repository = makeMonoField(QStringLiteral("git@github.com:org/repo.git"));
    m_repository->setObjectName(QStringLiteral("repositoryURL"));
    m_repository->setFieldName(QStringLiteral("Repository"));
    connect(m_repository, &VarnuField::textEdited, this,
            [this](const QString& t) { m_model.setRemoteURL(t); });
    m_repositoryRow = new NWRow(QStringLiteral("Repository"), m_repository);
    column->addWidget(m_repositoryRow);
    m_token = makeTextField(QStringLiteral("only for a private repository"), true);
    m_token->setObjectName(QStringLiteral("accessToken"));
    m_token->setFieldName(QStringLiteral("Access token"));
    connect(m_token, &VarnuField::textEdited, this,
            [this](const QString& t) { m_model.setGitPat(t); });
    m_tokenRow = new NWRow(
        QStringLiteral("Access token"),
        nwStack({m_token, new NWHint(QStringLiteral("Used once, for this clone, and never stored "
                                                    "\u2014 not by Varnu and not on the agent."))},
                6));
    column->addWidget(m_tokenRow);

    auto* recents = new QWidget;
    m_recentList = BareBox::columnOf(recents, 0);
    m_recentRow = new NWRow(QStringLiteral("Recent"), recents);
    column->addWidget(m_recentRow);
    // refresh() copies a theme colour into the palette of m_nothing, and that copy would stay as
    // it was after a theme change unless refresh() ran again.
    followTheme(this, [this] { refresh(); });
    refresh();
}

// Replaces all the rows with new ones made from m_shownRecents, not from the model's list, so
// refresh() has to store the new list before it calls this.
void NewWorkspaceWhereSection::rebuildRecents() {
    clearLayout(m_recentList);
    for (const RecentProject& p : m_shownRecents) {
        // Host and path must both match, since the same path can exist on two hosts.
        const bool selected = m_model.hostId() == p.agentHostId && m_model.picked() &&
                              m_model.picked()->path == p.path;
        auto* row = new RecentRow(p, selected, m_recentRow->content());
        row->setObjectName(QStringLiteral("recent:") + p.id());
        row->setEnabled(!m_model.busy());
        // The project is captured by value, because m_shownRecents may be replaced while the row
        // still exists. The host is chosen before the folder, so the path is picked with its own
        // host already current.
        connect(row, &QAbstractButton::clicked, this, [this, p] {
            m_model.selectHost(p.agentHostId);
            m_model.pick(PickedFolder{p.path, p.isGit, std::nullopt, p.repositoryId});
        });
        m_recentList->addWidget(row);
    }
}

// Copies the model's state into the controls without changing the model, so it can be run as often
// as needed.
void NewWorkspaceWhereSection::refresh() {
    const NewWorkspaceModel& m = m_model;
    const bool busy = m.busy();
    m_host->setTitle(hostTitle(m), hostDetail(m));
    m_host->setEnabled(!m.hosts().isEmpty() && !busy);
    if (const auto notice = m.hostNotice()) {
        m_hostNotice->setNotice(notice->text, notice->tone);
        m_hostNotice->show();
    } else {
        m_hostNotice->hide();
    }
    m_source->setSelected(sourceIndex(m.source()));
    m_source->setEnabled(!busy);
    m_sourceHint->setText(m.sourceHint());
    m_folderRow->setLabel(folderLabel(m.source()));
    const auto& picked = m.picked();
    // Exactly one of these two is visible: the path once a folder is picked, the text until then.
    m_well->setVisible(picked.has_value());
    m_nothing->setVisible(!picked);
    if (picked)
        m_well->setPath(picked->path, pickedMarks(*picked));
    m_nothing->setText(m.hostId().isEmpty() ? QStringLiteral("No agent to browse")
                                            : QStringLiteral("Nothing picked yet"));
    QPalette qp = m_nothing->palette();
    qp.setColor(QPalette::WindowText, currentPalette().textDim);
    m_nothing->setPalette(qp);
    m_browse->setTitle(picked ? QStringLiteral("Change\u2026") : QStringLiteral("Browse\u2026"));
    // A folder is browsed on a host, so without a chosen one there is nothing to open.
    m_browse->setEnabled(!m.hostId().isEmpty() && !busy);
    m_newFolderHint->setVisible(m.source() == Source::newFolder);
    if (const auto collision = m.collisionNotice()) {
        m_collision->setNotice(collision->text, collision->blocking ? Tone::waiting : Tone::quiet);
        m_collision->show();
    } else {
        m_collision->hide();
    }
    if (const auto target = m.cloneTargetNotice()) {
        m_cloneTarget->setNotice(target->text, Tone::waiting);
        m_cloneTarget->show();
    } else {
        m_cloneTarget->hide();
    }
    const bool clone = m.source() == Source::clone;
    m_repositoryRow->setVisible(clone);
    m_tokenRow->setVisible(clone);
    // Both fields are synced even while their rows are hidden, so going back to the clone source
    // shows what the model holds.
    syncFieldText(m_repository, m.remoteURL());
    m_repository->setEditable(!busy);
    syncFieldText(m_token, m.gitPat());
    // The other sources get an empty list, which also hides the Recent row below.
    const std::vector<RecentProject> recents =
        m.source() == Source::existing ? m.recentProjects() : std::vector<RecentProject>{};
    // The line break keeps the two parts apart: without it, host "a" with path "bc" would give the
    // same key as host "ab" with path "c".
    const QString selection = m.hostId() + u'\n' + (picked ? picked->path : QString());
    // The sizes must be compared first, as this form of std::equal reads as many elements from the
    // second list as the first one has and would run past the end of a shorter one. Order counts:
    // the same projects in another order are a difference.
    const bool same =
        recents.size() == m_shownRecents.size() &&
        std::equal(recents.begin(), recents.end(), m_shownRecents.begin(),
                   [](const RecentProject& a, const RecentProject& b) {
                       return a.id() == b.id() && a.hasLiveWorkspace == b.hasLiveWorkspace;
                   });
    // Leaving the rows alone when nothing relevant changed keeps the keyboard focus on the row
    // that has it. The busy state is part of the test because rows are enabled or disabled only
    // when they are built.
    if (!same || selection != m_shownSelection || busy != m_shownBusy) {
        m_shownRecents = recents;
        m_shownSelection = selection;
        m_shownBusy = busy;
        rebuildRecents();
    }
    m_recentRow->setVisible(!recents.empty());
}

}  // namespace varnu
