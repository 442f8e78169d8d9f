/*
 * Draws the encryption settings page and its verification dialog from the model. The constructor
 * lays out the fixed texts and empty holders once; each changed() then runs sync, which fills the
 * holders for the key, the pinned hosts, the self-test and the dialog. Clicks go to the model and
 * come back as changed(), so no state is kept here beyond what is on screen. The parts that would
 * lose focus or a selection if rebuilt are compared with what they last showed and left alone when
 * equal.
 */
#include "features/encryption/ui/E2EEncryptionSections.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/SheetHost.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/WellBox.h"
#include "e2e/E2EEncoding.h"
#include "e2e/ui/E2EFingerprintBlock.h"
#include "e2e/ui/HostTrustDialog.h"
#include "features/encryption/E2EEncryptionSectionsModel.h"
#include "features/encryption/E2EEncryptionTexts.h"
#include "platform/Cancellation.h"

namespace varnu {
namespace {
constexpr int kDotSize = 6;
// Space above the dot: it spans pixels 5 to 11 of the row, beside the first line of text however
// many lines follow.
constexpr int kDotDrop = 5;

ThemedLabel* title(const QString& text, QWidget* parent) {
    QFont font = VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::title);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    auto* label = ThemedLabel::wrapping(text, font, Role::Text, parent);
    label->setAccessibleName(text);
    return label;
}

ThemedLabel* explanation(const QString& text, QWidget* parent) {
    return ThemedLabel::wrapping(text, VarnuFont::regular(13), Role::TextMid, parent);
}

ThemedLabel* footnote(const QString& text, QWidget* parent) {
    return ThemedLabel::wrapping(text, VarnuFont::regular(11), Role::TextDim, parent);
}

// The Fixed policy keeps a button at its own size where a column would stretch it to the full
// width.
QPushButton* button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(VarnuFont::regular(12));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

// A 6 x 6 filled circle in a palette role, following the theme.
class RoleDot final : public QWidget {
public:
    RoleDot(Role role, QWidget* parent) : QWidget(parent), m_role(role) {
        setFixedSize(kDotSize, kDotSize);
        followTheme(this);
    }
    // The colour is looked up from the palette at paint time, so a new role needs no more than a
    // repaint.
    void setRole(Role role) {
        m_role = role;
        update();
    }
    Role role() const { return m_role; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentPalette().color(m_role));
        p.drawEllipse(QRectF(rect()));
    }

private:
    Role m_role;
};

// A dot set a little down beside wrapped text: a fact, a bullet, a self-test check.
class FactLine final : public QWidget {
public:
    FactLine(Role dot, const QString& text, QWidget* parent) : QWidget(parent) {
        auto* row = BareBox::rowOf(this, Spacing::m);
        auto* dotColumn = new QVBoxLayout;
        dotColumn->setContentsMargins(0, kDotDrop, 0, 0);
        m_dot = new RoleDot(dot, this);
        dotColumn->addWidget(m_dot);
        // Takes up the height left under the dot when the text wraps, so the dot stays at the top.
        dotColumn->addStretch(1);
        row->addLayout(dotColumn);
        m_column = new QVBoxLayout;
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(1);
        m_text = ThemedLabel::wrapping(text, VarnuFont::regular(12), Role::TextMid, this);
        m_column->addWidget(m_text);
        row->addLayout(m_column, 1);
    }
    void set(Role dot, const QString& text) {
        m_dot->setRole(dot);
        m_text->setText(text);
        setAccessibleName(text);
    }
    ThemedLabel* text() const { return m_text; }
    // Lets a caller add widgets under the text, in line with it rather than with the dot.
    QVBoxLayout* column() const { return m_column; }

private:
    RoleDot* m_dot;
    ThemedLabel* m_text;
    QVBoxLayout* m_column;
};

QWidget* bullets(const QStringList& texts, Role dot, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = BareBox::columnOf(box, Spacing::xs);
    for (const QString& text : texts)
        column->addWidget(new FactLine(dot, text, box));
    return box;
}

// Gives a section its own widget, so its inner spacing is apart from the page's. Callers create
// their labels with the page as parent; adding them to the returned column moves them to the
// section widget.
QVBoxLayout* sectionColumn(QVBoxLayout* page, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = BareBox::columnOf(section, Spacing::m);
    page->addWidget(section);
    return column;
}

}  // namespace

// Widgets that a later sync changes are kept in members or found again below them; the other texts
// stay as built here.
E2EEncryptionSections::E2EEncryptionSections(E2EEncryptionSectionsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("e2eEncryptionSections"));
    auto* page = BareBox::columnOf(this, Spacing::page);

    // This computer's key.
    QVBoxLayout* mine = sectionColumn(page, this);
    mine->addWidget(title(QStringLiteral("This computer's key"), this));
    mine->addWidget(explanation(
        QStringLiteral("One X25519 keypair, generated here and stored in the login keyring. The "
                       "private half never leaves this machine; only the public half is "
                       "registered with your account."),
        this));
    m_readingKey = new ThemedLabel(QStringLiteral("Reading the key\u2026"), VarnuFont::regular(12),
                                   Role::TextFaint, this);
    m_readingKey->setObjectName(QStringLiteral("e2eReadingKey"));
    mine->addWidget(m_readingKey);
    m_keyArea = new QWidget(this);
    auto* keyColumn = BareBox::columnOf(m_keyArea, Spacing::m);
    {
        m_registrationRow = new QWidget(m_keyArea);
        m_registrationRow->setObjectName(QStringLiteral("e2eRegistrationRow"));
        auto* row = BareBox::rowOf(m_registrationRow, Spacing::m);
        auto* line = new FactLine(Role::TextFaint, {}, m_registrationRow);
        // syncThisComputer finds the line by this name, so both must change together.
        line->setObjectName(QStringLiteral("e2eRegistrationLine"));
        row->addWidget(line, 1, Qt::AlignVCenter);
        auto* registerButton = button(QStringLiteral("Register now"), m_registrationRow);
        registerButton->setObjectName(QStringLiteral("e2eRegisterNow"));
        row->addWidget(registerButton, 0, Qt::AlignVCenter);
        // A click has nothing to await the task with, so it is handed to detach.
        connect(registerButton, &QPushButton::clicked, this,
                [this] { detach(m_model.registerNow(), "device key registration"); });
        keyColumn->addWidget(m_registrationRow);
    }
    mine->addWidget(m_keyArea);
    mine->addSpacing(4);
    mine->addWidget(footnote(
        QStringLiteral(
            "Kept in your desktop's keyring (the Secret Service), not in a hardware key store: "
            "Curve25519 key agreement is done in software. This key is not hardware-backed, and "
            "it is deliberately never copied to another computer \u2014 two computers sharing "
            "one key would silently steal each other's terminal output."),
        this));

    // Verified hosts.
    QVBoxLayout* hosts = sectionColumn(page, this);
    hosts->addWidget(title(QStringLiteral("Hosts you've verified"), this));
    hosts->addWidget(explanation(
        QStringLiteral("Before this computer encrypts anything to a machine, it checks the key it "
                       "was handed against the fingerprint recorded here. That check is made "
                       "locally and trusts the server for nothing."),
        this));
    m_notice = ThemedLabel::wrapping({}, VarnuFont::regular(12), Role::TextDim, this);
    m_notice->setObjectName(QStringLiteral("e2eVerifyNotice"));
    hosts->addWidget(m_notice);
    m_noPins = ThemedLabel::wrapping(
        QStringLiteral("None yet. You'll be asked to compare a fingerprint the first "
                       "time you open an encrypted workspace on a machine."),
        VarnuFont::regular(12), Role::TextFaint, this);
    m_noPins->setObjectName(QStringLiteral("e2eNoPins"));
    hosts->addWidget(m_noPins);
    // A lasting holder: the box inside it is replaced when the pins change, and the holder keeps
    // its place in the section.
    m_pinsArea = new QWidget(this);
    auto* pinsColumn = new QVBoxLayout(m_pinsArea);
    pinsColumn->setContentsMargins(0, 0, 0, 0);
    hosts->addWidget(m_pinsArea);

    // What an encrypted workspace hides.
    QVBoxLayout* hidden = sectionColumn(page, this);
    hidden->addWidget(title(QStringLiteral("What a zero-knowledge workspace hides"), this));
    hidden->addWidget(explanation(
        QStringLiteral("Sealed end to end, so Varnu's servers cannot read them:"), this));
    hidden->addWidget(
        bullets({QStringLiteral("Everything you type"), QStringLiteral("Live terminal output"),
                 QStringLiteral("Uploaded filenames, sizes and file contents")},
                Role::Success, this));
    hidden->addSpacing(Spacing::m);
    hidden->addWidget(explanation(QStringLiteral("NOT encrypted, on the same workspace:"), this));
    hidden->addWidget(bullets(
        {QStringLiteral("The pane snapshot replayed every time you or anyone else attaches"),
         QStringLiteral("The full `git diff` of the worktree, whenever the diff panel is opened"),
         QStringLiteral(
             "Which machine and workspace you are attached to, when, and how much you sent")},
        Role::Warning, this));
    hidden->addSpacing(Spacing::m);
    hidden->addWidget(footnote(
        QStringLiteral(
            "Two more limits worth knowing. The session key is derived from a salt the agent "
            "keeps on disk for the life of the workspace, so reconnecting does not rotate it "
            "\u2014 there is no forward secrecy across reconnects. And nothing in the protocol "
            "detects a replayed frame, so a recorded frame can be re-injected within the life of "
            "the workspace. What the encryption does guarantee is that the relay cannot read a "
            "frame, forge one, move it to another workspace, flip its direction, change its type "
            "or renumber it."),
        this));

    // Self-test.
    QVBoxLayout* selfTest = sectionColumn(page, this);
    selfTest->addWidget(title(QStringLiteral("Crypto self-test"), this));
    selfTest->addWidget(explanation(
        QStringLiteral("Runs this computer's encryption against the interop vectors shared with "
                       "the browser, the phone and the agent. A failure here means frames this "
                       "computer sends cannot be read by anything else."),
        this));
    auto* run = button(QStringLiteral("Run self-test"), this);
    run->setObjectName(QStringLiteral("e2eRunSelfTest"));
    connect(run, &QPushButton::clicked, this, [this] { m_model.runSelfTest(); });
    selfTest->addWidget(run);
    m_checksArea = new QWidget(this);
    auto* checksColumn = new QVBoxLayout(m_checksArea);
    // The section column leaves Spacing::m before this area; a top margin of xs - m brings the gap
    // to m + (xs - m) = xs.
    checksColumn->setContentsMargins(0, Spacing::xs - Spacing::m, 0, 0);
    selfTest->addWidget(m_checksArea);
    page->addStretch(1);

    // Connected once the holders exist, as sync uses them all. The direct call then shows what the
    // model already holds, since no signal announces it.
    connect(&m_model, &E2EEncryptionSectionsModel::changed, this, &E2EEncryptionSections::sync);
    sync();
}

// The sheet goes with the page, so no dialog outlasts the section that answers it. With no sheet
// up the pointer is null and delete does nothing.
E2EEncryptionSections::~E2EEncryptionSections() {
    delete m_sheet.data();
}

// Loads at each showing, not once, so pins and a registration made elsewhere meanwhile appear;
// load emits changed(), which brings sync.
void E2EEncryptionSections::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model.load();
}

// Runs on each change whatever its cause, so the four parts must cope with being called when
// nothing of theirs has changed.
void E2EEncryptionSections::sync() {
    syncThisComputer();
    syncVerifiedHosts();
    syncSelfTest();
    syncDialog();
}

void E2EEncryptionSections::syncThisComputer() {
    const auto& identity = m_model.identity();
    m_readingKey->setVisible(!identity);
    m_keyArea->setVisible(identity.has_value());
    if (!identity)
        return;
    // The block is replaced when the fingerprint differs. The first time there is none: findChild
    // gives null and delete does nothing.
    if (identity->fingerprint != m_shownFingerprint) {
        m_shownFingerprint = identity->fingerprint;
        delete m_keyArea->findChild<E2EFingerprintBlock*>();
        auto* block = new E2EFingerprintBlock(m_shownFingerprint, false, m_keyArea);
        // Index 0 puts the block above the registration row. The cast relies on BareBox::columnOf
        // having given m_keyArea a QVBoxLayout.
        static_cast<QVBoxLayout*>(m_keyArea->layout())->insertWidget(0, block);
    }
    // registrationLine returns the plain struct E2EEncryptionTexts::FactLine; the cast goes to the
    // widget of the same name above. The lookup asks for a QWidget by object name because the
    // widget class has no Q_OBJECT for findChild to match.
    const auto line = E2EEncryptionTexts::registrationLine(m_model.registration(), m_model.now());
    static_cast<FactLine*>(
        m_registrationRow->findChild<QWidget*>(QStringLiteral("e2eRegistrationLine")))
        ->set(line.dot, line.text);
    // Found by type alone, so the row must hold a single button.
    auto* registerButton = m_registrationRow->findChild<QPushButton*>();
    registerButton->setVisible(E2EEncryptionTexts::offersRegistration(m_model.registration()));
    // The button is visible for each kind but registered, so during a first registration it stays
    // in place, disabled, with the changed text.
    registerButton->setText(m_model.registering() ? QStringLiteral("Registering\u2026")
                                                  : QStringLiteral("Register now"));
    registerButton->setEnabled(!m_model.registering());
}

void E2EEncryptionSections::syncVerifiedHosts() {
    const auto& notice = m_model.verifyNotice();
    m_notice->setVisible(notice.has_value());
    m_notice->setText(notice.value_or(QString()));
    m_noPins->setVisible(m_model.pins().empty());
    m_pinsArea->setVisible(!m_model.pins().empty());

    // The rows are built again only when what they show changed, so a focused
    // "Verify again" keeps its focus through the verification it starts.
    const QStringList ids = m_model.orderedHostIds();
    const QDateTime now = m_model.now();
    // Five strings a host, in display order: two pins give ten. A difference in id, label,
    // fingerprint, origin or confirmation time, or in the order, makes the lists unequal and the
    // rows are rebuilt. at() finds each id, as the ids were just taken from the same pins.
    QStringList shown;
    for (const QString& id : ids) {
        const PinnedHost& pin = m_model.pins().at(id);
        shown << id << m_model.label(id) << pin.fingerprint << QString::number(int(pin.origin))
              << pin.confirmedAt.toString(Qt::ISODateWithMs);
    }
    if (m_pinsBox && m_pinsBox->property("shown").toStringList() == shown) {
        // Only the relative times move on.
        for (QWidget* row : m_pinsBox->findChildren<QWidget*>(QStringLiteral("e2ePinRow"))) {
            // Equal lists mean the same ids, so the host id stored on the row is still among the
            // pins.
            const PinnedHost& pin = m_model.pins().at(row->property("hostId").toString());
            row->findChild<ThemedLabel*>(QStringLiteral("e2ePinFootnote"))
                ->setText(E2EEncryptionTexts::pinFootnote(pin, now));
        }
        return;
    }
    delete m_pinsBox;
    // Cleared before the early return, so that the member doesn't point at a deleted box once the
    // last pin has gone.
    m_pinsBox = nullptr;
    if (ids.isEmpty())
        return;
    auto* box = new WellBox(Radius::box, m_pinsArea);
    box->setObjectName(QStringLiteral("e2ePinsBox"));
    box->setProperty("shown", shown);
    auto* rows = BareBox::columnOf(box, 0);
    QFont fingerprintFont = VarnuFont::monospace(TypeScale::caption);
    fingerprintFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString& id = ids[i];
        const PinnedHost& pin = m_model.pins().at(id);
        if (i > 0)
            rows->addWidget(new BillingHairline(Qt::Horizontal, Role::Hairline, box));
        auto* row = new QWidget(box);
        row->setObjectName(QStringLiteral("e2ePinRow"));
        // The refresh of the footnotes uses this to get from a row to its pin.
        row->setProperty("hostId", id);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
        column->setSpacing(Spacing::xs);
        auto* head = new QHBoxLayout;
        head->setSpacing(Spacing::m);
        const QString label = m_model.label(id);
        auto* name = new ThemedLabel(
            label, VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body), Role::Text, row);
        name->setObjectName(QStringLiteral("e2ePinLabel"));
        head->addWidget(name, 1, Qt::AlignVCenter);
        auto* again = button(QStringLiteral("Verify again"), row);
        again->setObjectName(QStringLiteral("e2eVerifyAgain"));
        again->setAccessibleName(QStringLiteral("Verify again: ") + label);
        // id is captured by value, as the list it comes from ends with this call. The resolution
        // sets a notice or a prompt in the model, and either returns through sync.
        connect(again, &QPushButton::clicked, this,
                [this, id] { detach(m_model.startVerification(id), "host re-verification"); });
        head->addWidget(again, 0, Qt::AlignVCenter);
        column->addLayout(head);
        // Grouped for reading; the comparison in `shown` uses the fingerprint as pinned.
        auto* fingerprint = new ThemedLabel(E2EFingerprint::grouped(pin.fingerprint),
                                            fingerprintFont, Role::TextMid, row);
        fingerprint->setObjectName(QStringLiteral("e2ePinFingerprint"));
        fingerprint->setWordWrap(true);
        fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
        column->addWidget(fingerprint);
        auto* note = footnote(E2EEncryptionTexts::pinFootnote(pin, now), row);
        note->setObjectName(QStringLiteral("e2ePinFootnote"));
        column->addWidget(note);
        rows->addWidget(row);
    }
    m_pinsBox = box;
    m_pinsArea->layout()->addWidget(box);
}

// Three strings a check: a passed one without detail gives its name, "1" and an empty string. No
// value means the test hasn't been run and the area is hidden; an empty list is a run without
// checks and gets an empty box.
void E2EEncryptionSections::syncSelfTest() {
    const auto& checks = m_model.selfTest();
    m_checksArea->setVisible(checks.has_value());
    QStringList shown;
    for (const E2EInterop::Check& check : checks.value_or(QList<E2EInterop::Check>{}))
        shown << check.name << (check.passed ? QStringLiteral("1") : QStringLiteral("0"))
              << check.detail.value_or(QString());
    // A repeated run with the same results keeps its rows. Without a result the condition is
    // false, so the code below takes down old rows.
    if (checks && m_checks && m_checks->property("shown").toStringList() == shown)
        return;
    delete m_checks;
    m_checks = nullptr;
    if (!checks)
        return;
    auto* list = new QWidget(m_checksArea);
    list->setObjectName(QStringLiteral("e2eSelfTestChecks"));
    auto* column = BareBox::columnOf(list, Spacing::xs);
    for (const E2EInterop::Check& check : *checks) {
        auto* line = new FactLine(check.passed ? Role::Success : Role::Danger, check.name, list);
        line->setObjectName(QStringLiteral("e2eSelfTestCheck"));
        line->text()->setRole(Role::Text);
        if (check.detail) {
            auto* detail = ThemedLabel::wrapping(
                *check.detail, VarnuFont::monospace(TypeScale::caption), Role::Danger, line);
            detail->setObjectName(QStringLiteral("e2eSelfTestDetail"));
            // In the line's own text column, so the detail sits right under the name it belongs
            // to.
            line->column()->addWidget(detail);
        }
        column->addWidget(line);
    }
    list->setProperty("shown", shown);
    m_checks = list;
    m_checksArea->layout()->addWidget(list);
}

// The dialog follows m_verifying: none there takes it down, a different prompt replaces it, and
// the same prompt keeps the open dialog and updates its busy state and error.
void E2EEncryptionSections::syncDialog() {
    const auto& prompt = m_model.verifying();
    if (!prompt) {
        takeDownDialog();
        return;
    }
    if (!m_dialog || m_dialog->prompt() != *prompt) {
        takeDownDialog();
        // The callbacks hold a QPointer, so one that fires after the model has gone does nothing.
        QPointer<E2EEncryptionSectionsModel> model = &m_model;
        // A copy, because `prompt` refers into the model, where closing resets it. confirm thus
        // sends the very prompt the dialog showed.
        const HostTrustPrompt asked = *prompt;
        auto confirm = [model, asked] {
            if (model)
                detach(model->confirm(asked), "host trust confirmation");
        };
        auto cancel = [model] {
            if (model)
                model->cancelVerification();
        };
        // Given to the sheet for closings other than Cancel. Like cancel it resets m_verifying,
        // and the changed() that follows brings syncDialog to take the dialog down.
        auto dismiss = [model] {
            if (model)
                model->dismissVerification();
        };
        m_dialog = new HostTrustDialog(asked, confirm, cancel);
        m_sheet = new SheetHost(this, m_dialog, dismiss);
    }
    m_dialog->setBusy(m_model.verifyBusy());
    m_dialog->setError(m_model.verifyError());
}

// Also called with nothing up. m_dialog is cleared first, so nothing here can reach the dialog
// while its sheet is taken down, and the next prompt builds a new one.
void E2EEncryptionSections::takeDownDialog() {
    m_dialog = nullptr;
    SheetHost::takeDown(m_sheet);
}

}  // namespace varnu
