/*
 * Builds the comparison card once from its prompt, then changes only the buttons and the error
 * row. E2ETrustPresentation supplies the wording and says whether the primary button confirms or
 * cancels; the constructor wires the clicks to match. setBusy() goes through apply(), which asks
 * for the presentation again, while setError() touches the error row alone. The card never closes
 * itself: it only calls the callbacks it was given.
 */
#include "e2e/ui/HostTrustDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/SheetButton.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "e2e/E2ETrustPresentation.h"
#include "e2e/ui/E2EFingerprintBlock.h"

namespace varnu {
namespace {
constexpr int kBarWidth = 2;
constexpr qreal kTitleSpacing = -0.3;

ThemedLabel* wrapped(const QString& text, const QFont& font, Role role, const char* name,
                     QWidget* parent) {
    auto* label = ThemedLabel::wrapping(text, font, role, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Height for width lets the layout give a label the height its text needs at the real width.
    // The Minimum policy makes that hint a floor, so lines are not squeezed away when space is
    // short.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// The coloured strip beside the error text: its width is fixed and its height expands, so it spans
// the whole row however many lines the error wraps to.
class ErrorBar final : public QWidget {
public:
    explicit ErrorBar(QWidget* parent) : QWidget(parent) {
        setFixedWidth(kBarWidth);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), currentPalette().danger);
    }
};
}  // namespace

HostTrustDialog::HostTrustDialog(HostTrustPrompt prompt, std::function<void()> onConfirm,
                                 std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent),
      m_prompt(std::move(prompt)),
      m_onConfirm(std::move(onConfirm)),
      m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("hostTrustDialog"));
    // The not-busy presentation is enough here because title, host, explanation and fingerprints
    // are set once; apply() refreshes the button titles and states later.
    const E2ETrustPresentation::Dialog d = E2ETrustPresentation::dialog(m_prompt, false);
    setAccessibleName(d.title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::section, Spacing::section, Spacing::section,
                               Spacing::section);
    column->setSpacing(0);

    QFont titleFont = VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::title);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, kTitleSpacing);
    column->addWidget(wrapped(d.title, titleFont, Role::Text, "hostTrustTitle", this));
    column->addSpacing(Spacing::xxs);
    column->addWidget(wrapped(d.hostLabel, VarnuFont::monospace(TypeScale::caption), Role::TextDim,
                              "hostTrustHost", this));
    column->addSpacing(Spacing::l);
    column->addWidget(wrapped(d.explanation,
                              VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                              Role::TextMid, "hostTrustExplanation", this));
    column->addSpacing(Spacing::l);
    column->addWidget(new E2EFingerprintBlock(d.fingerprint, false, this));
    column->addSpacing(Spacing::xs);
    auto* copy = new QPushButton(QStringLiteral("Copy fingerprint"), this);
    copy->setObjectName(QStringLiteral("hostTrustCopy"));
    copy->setFlat(true);
    copy->setCursor(Qt::PointingHandCursor);
    copy->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
    m_copy = copy;
    column->addWidget(copy, 0, Qt::AlignLeft);
    connect(copy, &QPushButton::clicked, this, [this] {
        QClipboard* board = QGuiApplication::clipboard();
        board->clear();
        // Copies the prompt's own fingerprint string, not the grouped text shown in the block
        // above.
        board->setText(m_prompt.key.fingerprint);
    });
    if (d.previousFingerprint) {
        column->addSpacing(Spacing::l);
        column->addWidget(wrapped(QStringLiteral("Previously verified on this computer"),
                                  VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                                  Role::TextDim, "hostTrustPreviousLabel", this));
        column->addSpacing(Spacing::xs);
        auto* previous = new E2EFingerprintBlock(*d.previousFingerprint, true, this);
        // Replaces the name the block gave itself in its constructor, so the earlier fingerprint
        // can be told apart from the current one in a lookup by object name.
        previous->setObjectName(QStringLiteral("hostTrustPrevious"));
        column->addWidget(previous);
    }
    m_errorRow = new QWidget(this);
    m_errorRow->setObjectName(QStringLiteral("hostTrustErrorRow"));
    auto* errorLine = new QHBoxLayout(m_errorRow);
    // The gap above the error belongs to the row's own margin, so it disappears together with the
    // row when there is no error.
    errorLine->setContentsMargins(0, Spacing::l, 0, 0);
    errorLine->setSpacing(Spacing::m);
    errorLine->addWidget(new ErrorBar(m_errorRow));
    m_errorText = wrapped({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                          Role::Text, "hostTrustError", m_errorRow);
    errorLine->addWidget(m_errorText, 1);
    m_errorRow->hide();
    column->addWidget(m_errorRow);
    column->addSpacing(Spacing::xxl);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::m);
    buttons->addStretch(1);
    m_secondary = new SheetButton(d.secondaryTitle, SheetButton::Kind::secondary, this);
    m_secondary->setObjectName(QStringLiteral("hostTrustSecondary"));
    m_primary = new SheetButton(d.primaryTitle, SheetButton::Kind::primary, this);
    m_primary->setObjectName(QStringLiteral("hostTrustPrimary"));
    buttons->addWidget(m_secondary);
    buttons->addWidget(m_primary);
    column->addLayout(buttons);
    auto confirm = [this] {
        if (m_onConfirm)
            m_onConfirm();
    };
    auto cancel = [this] {
        if (m_onCancel)
            m_onCancel();
    };
    // The meaning of the two buttons swaps here, not their places. When the primary does not
    // confirm, it runs the cancel callback and the secondary confirms, so Return, which clicks the
    // primary, cannot accept the key.
    if (d.primaryConfirms) {
        connect(m_primary, &QAbstractButton::clicked, this, confirm);
        connect(m_secondary, &QAbstractButton::clicked, this, cancel);
    } else {
        connect(m_primary, &QAbstractButton::clicked, this, cancel);
        connect(m_secondary, &QAbstractButton::clicked, this, confirm);
    }
    followTheme(this);
    // Has to come after both buttons exist, because apply() writes to them without checking.
    apply();
}

// The wrapped labels make the height depend on the width, so the hint is worked out at kWidth.
// heightForWidth() gives -1 when the layout has no such dependence, and the ordinary hint supplies
// the height then.
QSize HostTrustDialog::sizeHint() const {
    return {kWidth,
            heightForWidth(kWidth) > 0 ? heightForWidth(kWidth) : QWidget::sizeHint().height()};
}

void HostTrustDialog::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    apply();
}

// Independent of the busy state: no error clears the text and hides the row, while an empty but
// present string still shows the row.
void HostTrustDialog::setError(const std::optional<QString>& error) {
    m_errorText->setText(error.value_or(QString()));
    m_errorRow->setVisible(error.has_value());
}

// Asks for the presentation again with the current busy flag, so titles and enabled states change
// together. The click wiring is left alone, which relies on primaryConfirms not depending on the
// busy flag.
void HostTrustDialog::apply() {
    const E2ETrustPresentation::Dialog d = E2ETrustPresentation::dialog(m_prompt, m_busy);
    m_primary->setText(d.primaryTitle);
    m_primary->setAccessibleName(d.primaryTitle);
    m_primary->setEnabled(d.primaryEnabled);
    m_secondary->setText(d.secondaryTitle);
    m_secondary->setAccessibleName(d.secondaryTitle);
    m_secondary->setEnabled(d.secondaryEnabled);
    // The title may have changed length, so the layout is told to ask for the button's size again.
    m_primary->updateGeometry();
}

void HostTrustDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_primary->isEnabled())
            m_primary->click();
        // Return is consumed even while the primary button is disabled, so it does not travel on
        // to a parent widget. Other keys, Escape included, are left to QWidget, which ignores them
        // so they can propagate.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HostTrustDialog::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), currentPalette().bgElev);
}

}  // namespace varnu
