/*
 * Keeps the flag rows, the extra-flags field and the command preview in step with
 * NewWorkspaceModel. Edits go straight to the model's setters, and refresh() reads the model back
 * into the widgets, so it has to run after a model change for the change to show. Flag rows are
 * built at the first refresh with the panel open and rebuilt when the agent changes, while the
 * other widgets are made once in the constructor. The model is held by reference and must outlive
 * this widget.
 */
#include "features/new_workspace/ui/NewWorkspaceCLIOptions.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/Themed.h"
#include "design/ui/VarnuField.h"
#include "features/new_workspace/CLIFlagCatalogue.h"
#include "features/new_workspace/NewWorkspaceModel.h"
#include "features/new_workspace/ui/NewWorkspaceControls.h"
#include "features/new_workspace/ui/NewWorkspaceLayout.h"

namespace varnu {

namespace {
// A fixed width for the check boxes makes the value controls of different rows start at the same
// place.
constexpr int kCheckboxWidth = 210;
constexpr int kValueWidth = 220;

// The command preview: selectable monospaced text on a quiet block.
class PreviewLabel final : public QLabel {
public:
    explicit PreviewLabel(QWidget* parent) : QLabel(parent) {
        setObjectName(QStringLiteral("commandPreview"));
        setWordWrap(true);
        // Left to detect the format itself, QLabel could take an argument that looks like markup
        // for rich text and not show it as written.
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFont(VarnuFont::monospace(TypeScale::caption));
        setContentsMargins(Spacing::m, Spacing::m, Spacing::m, Spacing::m);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        colour();
        followTheme(this, [this] { colour(); });
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before QLabel::paintEvent opens its own on the
            // same widget; two painters may not be active on one widget at a time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            Shapes::fill(p, QRectF(rect()), Radius::control, currentPalette().bgQuiet);
        }
        QLabel::paintEvent(event);
    }

private:
    // QLabel takes its text colour from its palette, so the colour has to be written there again
    // after a theme change.
    void colour() {
        QPalette qp = palette();
        qp.setColor(QPalette::WindowText, currentPalette().textMid);
        setPalette(qp);
    }
};
}  // namespace

// The record of one catalogue flag. A Value flag sets value, a Choice flag sets choice, and other
// shapes leave both null, which is what refresh tests. The pointers do not own: the widgets are
// children of box, and box belongs to the rows widget.
struct NewWorkspaceCLIOptions::FlagRow {
    CLIFlag flag;
    QWidget* box = nullptr;
    NWCheckbox* check = nullptr;
    VarnuField* value = nullptr;
    NWMenuField* choice = nullptr;
    NWHint* blurb = nullptr;
};

NewWorkspaceCLIOptions::NewWorkspaceCLIOptions(NewWorkspaceModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("cliOptions"));
    auto* column = BareBox::columnOf(this, 12);
    m_show = new NWButton(QStringLiteral("Show CLI options"), NWButton::Kind::secondary, this);
    m_show->setObjectName(QStringLiteral("showCliOptions"));
    connect(m_show, &QAbstractButton::clicked, this, [this] { m_model.setShowCLIOptions(true); });
    column->addWidget(m_show, 0, Qt::AlignLeft);

    // Holds what is shown in the open state, so refresh switches a single widget.
    m_panel = new QWidget(this);
    auto* panel = BareBox::columnOf(m_panel, 12);
    // The flag rows have a container of their own, so a rebuild replaces them without touching the
    // extra flags or the preview.
    auto* rows = new QWidget(m_panel);
    m_rowsLayout = BareBox::columnOf(rows, 12);
    panel->addWidget(rows);

    auto* extraLabel = new QLabel(QStringLiteral("Extra flags"), m_panel);
    extraLabel->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    auto colourExtra = [extraLabel] {
        QPalette qp = extraLabel->palette();
        qp.setColor(QPalette::WindowText, currentPalette().textMid);
        extraLabel->setPalette(qp);
    };
    colourExtra();
    followTheme(extraLabel, colourExtra);
    m_extra = makeMonoField(QStringLiteral("--max-turns 30"), m_panel);
    m_extra->setObjectName(QStringLiteral("extraFlags"));
    // makeMonoField has used the placeholder as the field's name, so the real label is set over
    // it.
    m_extra->setFieldName(QStringLiteral("Extra flags"));
    connect(m_extra, &VarnuField::textEdited, this,
            [this](const QString& text) { m_model.setRawArgs(text); });
    m_extraHint = new NWHint({}, m_panel);
    panel->addWidget(nwStack({extraLabel, m_extra, m_extraHint}, 6, m_panel));

    m_preview = new PreviewLabel(m_panel);
    m_previewHint = new NWHint({}, m_panel);
    panel->addWidget(nwStack({m_preview, m_previewHint}, 4, m_panel));
    column->addWidget(m_panel);
    // Sets the first visibility, and fills the panel at once if the model already has the options
    // open.
    refresh();
}

NewWorkspaceCLIOptions::~NewWorkspaceCLIOptions() {
    // The rows' widgets go with this widget; their records are ours.
    for (FlagRow* row : m_rows)
        delete row;
}

// Replaces the rows with those of the model's current agent. Typed values survive a rebuild as far
// as the model keeps them, since refresh fills the new controls from it.
void NewWorkspaceCLIOptions::buildFlagRows() {
    for (FlagRow* row : m_rows) {
        // The box is deleted later, so a rebuild started from a signal of one of its own controls
        // does not destroy the sender in the middle of that signal. The record can go at once,
        // because the connections capture a copy of the flag and not the row.
        row->box->deleteLater();
        delete row;
    }
    m_rows.clear();
    // Remembered so that refresh can tell when the rows belong to another agent.
    m_rowsFor = m_model.cliAgent();
    for (const CLIFlag& flag : CLIFlagCatalogue::flags(m_rowsFor)) {
        auto* row = new FlagRow{flag};
        // Has no parent until addWidget at the end of this loop gives it to the rows container,
        // which then owns it.
        row->box = new QWidget;
        row->box->setObjectName(QStringLiteral("flag") + flag.flag);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        row->check = new NWCheckbox(flag.title, std::nullopt, row->box);
        row->check->setObjectName(QStringLiteral("flagOn") + flag.flag);
        row->check->setFixedWidth(kCheckboxWidth);
        // The flag is captured by value, because the loop's reference is gone by the time of a
        // click.
        connect(row->check, &QAbstractButton::clicked, this,
                [this, flag](bool on) { m_model.setFlagOn(flag, on); });
        line->addWidget(row->check);
        if (const auto* v = std::get_if<CLIFlag::Value>(&flag.shape)) {
            row->value = makeMonoField(v->placeholder, row->box);
            row->value->setObjectName(QStringLiteral("flagValue") + flag.flag);
            row->value->setFieldName(flag.title);
            row->value->setMaximumWidth(kValueWidth);
            connect(row->value, &VarnuField::textEdited, this,
                    [this, flag](const QString& text) { m_model.setFlagValue(flag, text); });
            line->addWidget(row->value, 1);
        } else if (const auto* c = std::get_if<CLIFlag::Choice>(&flag.shape)) {
            // Copied for the callback below, which runs when the menu is opened, long after this
            // loop.
            const QStringList choices = c->choices;
            row->choice = new NWMenuField(
                [this, flag, choices](QMenu& menu) {
                    // Runs anew for each opening, on an empty menu. Picking an entry changes the
                    // model alone; the field's title follows at the next refresh.
                    for (const QString& choice : choices) {
                        QAction* action = menu.addAction(choice);
                        action->setObjectName(choice);
                        connect(action, &QAction::triggered, this,
                                [this, flag, choice] { m_model.setFlagValue(flag, choice); });
                    }
                },
                row->box);
            row->choice->setObjectName(QStringLiteral("flagChoice") + flag.flag);
            row->choice->setMaximumWidth(kValueWidth);
            line->addWidget(row->choice, 1);
        } else {
            // A flag with no value has nothing to fill in, so its literal spelling stands in that
            // place.
            auto* text = new QLabel(flag.flag, row->box);
            text->setFont(VarnuFont::monospace(TypeScale::caption));
            QPalette qp = text->palette();
            qp.setColor(QPalette::WindowText, currentPalette().textFaint);
            text->setPalette(qp);
            line->addWidget(text);
        }
        line->addStretch(1);
        row->blurb = new NWHint(flag.blurb, row->box);
        auto* stack = new QVBoxLayout(row->box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        stack->addLayout(line);
        stack->addWidget(row->blurb);
        m_rowsLayout->addWidget(row->box);
        m_rows.push_back(row);
    }
}

// Writes the model's state into the widgets. While closed it stops after the visibility, so the
// hidden controls keep their old content until a refresh with the panel open.
void NewWorkspaceCLIOptions::refresh() {
    const bool open = m_model.showCLIOptions();
    m_show->setVisible(!open);
    m_panel->setVisible(open);
    if (!open)
        return;
    // m_rowsFor starts as CLIAgent::unknown, which could equal the model's agent before any row
    // exists, so a separate flag marks the first build.
    if (!m_built || m_rowsFor != m_model.cliAgent()) {
        m_built = true;
        buildFlagRows();
    }
    for (FlagRow* row : m_rows) {
        const bool on = m_model.flagOn(row->flag);
        row->check->setChecked(on);
        if (row->value) {
            // A flag that is off keeps showing its value but cannot be edited, so switching it on
            // again brings the value back into use.
            row->value->setEditable(on);
            syncFieldText(row->value, m_model.value(row->flag));
        }
        if (row->choice) {
            row->choice->setEnabled(on);
            row->choice->setTitle(m_model.value(row->flag), std::nullopt);
        }
        row->blurb->setVisible(on);
    }
    syncFieldText(m_extra, m_model.rawArgs());
    const QString command = cliCommandName(m_model.cliAgent());
    m_extraHint->setText(QStringLiteral("Appended to ") + command +
                         QStringLiteral(" verbatim, split on spaces \u2014 there is no shell "
                                        "quoting here, so a value containing a space can't be "
                                        "expressed."));
    // The text comes from the model and not from the widgets, so it also reflects changes made
    // elsewhere in the form.
    m_preview->setText(m_model.commandPreview());
    m_previewHint->setText(QStringLiteral("Flags go to the CLI on ") + m_model.hostDisplayName() +
                           QStringLiteral(" exactly as written. One its installed version doesn't "
                                          "recognise usually makes it exit on the first line, and "
                                          "the workspace lands in your list as failed."));
}

}  // namespace varnu
