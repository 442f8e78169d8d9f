/*
 * Lays out one confirmation as a card of fixed size and turns its buttons and the Escape key into
 * callbacks. build() runs once, from the constructor, and creates the path box only when the
 * confirmation has a path. applyColours() comes after it, since it styles that box, and is also
 * the theme callback. Two static helpers settle how a long path is shortened and whether the
 * primary button is drawn as destructive.
 */
#include "features/session_controls/ui/SessionConfirmationSheet.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/SheetButton.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {

// What is left for content once build() has set the section margin on both sides.
constexpr int kColumnWidth = SessionConfirmationSheet::kWidth - 2 * Spacing::section;
constexpr int kBarWidth = 2;
constexpr int kPathLines = 2;
// Room the path's text box keeps for its caret, so a fitted line is never rewrapped.
constexpr int kPathSlack = 4;

const QString kEllipsis = QStringLiteral("…");

// The bar at the leading edge of a weighty paragraph; it stretches over the paragraph.
class WeightBar final : public QWidget {
public:
    WeightBar(Role role, QWidget* parent) : QWidget(parent), m_role(role) {
        setObjectName(QStringLiteral("sessionConfirmationBar"));
        setFixedWidth(kBarWidth);
        // Expanding vertically lets the bar grow to the height of the text beside it in the row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        followTheme(this);
    }
    Role role() const { return m_role; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), currentPalette().color(m_role));
    }

private:
    Role m_role;
};

// Only plain paragraphs are dimmed. The two weights that get a bar in build() keep the full text
// colour.
Role textRole(SessionConfirmation::Paragraph::Weight weight) {
    return weight == SessionConfirmation::Paragraph::Weight::plain ? Role::TextMid : Role::Text;
}

ThemedLabel* wrappedLabel(const QString& text, const QFont& font, Role role, const char* name,
                          QWidget* parent) {
    auto* label = ThemedLabel::wrapping(text, font, role, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A new QSizePolicy starts without this flag. The sheet's height comes from the column's
    // heightForWidth(), so a label that did not report its wrapped height could be cut off.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// Lays the text out without drawing it, using the same wrap mode as the path box, so the count
// matches what the box will show.
int lineCount(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the next createLine(), because that line starts where
        // this one ended.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

}  // namespace

SessionConfirmationSheet::SessionConfirmationSheet(SessionConfirmation confirmation,
                                                   OnConfirm onConfirm, OnCancel onCancel,
                                                   QWidget* parent)
    : QWidget(parent),
      m_confirmation(std::move(confirmation)),
      m_onConfirm(std::move(onConfirm)),
      m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("sessionConfirmationSheet"));
    setAccessibleName(m_confirmation.title);
    build();
    applyColours();
    followTheme(this, [this] { applyColours(); });
}

QString SessionConfirmationSheet::fittedPath(const QString& path, const QFont& font, qreal width,
                                             int lines) {
    if (lineCount(path, font, width) <= lines)
        return path;
    // The longest beginning-and-end that still fits, found by halving.
    qsizetype fits = 0;
    // The search keeps two bounds: `fits` characters are taken to fit and `tooLong` characters are
    // known not to, at first the whole path. It stops when they are neighbours. For a path of 10
    // characters of which 6 can stay, it tries 5 (fits), 7 (too long) and 6 (fits), then ends with
    // the bounds 6 and 7.
    qsizetype tooLong = path.size();
    while (tooLong - fits > 1) {
        const qsizetype keep = (fits + tooLong) / 2;
        // An odd count gives its extra character to the beginning: keeping 5 takes 3 from the
        // front and 2 from the end.
        const QString candidate = path.left(keep - keep / 2) + kEllipsis + path.right(keep / 2);
        if (lineCount(candidate, font, width) <= lines)
            fits = keep;
        else
            tooLong = keep;
    }
    // If not even one character fits beside the ellipsis, `fits` is still 0 and the ellipsis
    // stands alone.
    return path.left(fits - fits / 2) + kEllipsis + path.right(fits / 2);
}

void SessionConfirmationSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::section, Spacing::section, Spacing::section,
                               Spacing::section);
    // With automatic spacing off, the gaps in the column are the explicit addSpacing() calls. The
    // path and the keep-files explanation add theirs only when they are present.
    column->setSpacing(0);

    auto* title = wrappedLabel(m_confirmation.title,
                               VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::title),
                               Role::Text, "sessionConfirmationTitle", this);
    column->addWidget(title);
    column->addSpacing(Spacing::l);

    if (!m_confirmation.paragraphs.empty()) {
        auto* paragraphs = new QVBoxLayout;
        paragraphs->setSpacing(Spacing::l);
        paragraphs->setContentsMargins(0, 0, 0, 0);
        for (const SessionConfirmation::Paragraph& paragraph : m_confirmation.paragraphs) {
            auto* row = new QHBoxLayout;
            row->setSpacing(Spacing::m);
            row->setContentsMargins(0, 0, 0, 0);
            // The bar is added before the text so that it sits at the leading edge: danger colour
            // for data loss, border colour for unknown, and no bar for a plain paragraph.
            switch (paragraph.weight) {
                case SessionConfirmation::Paragraph::Weight::plain:
                    break;
                case SessionConfirmation::Paragraph::Weight::dataLoss:
                    row->addWidget(new WeightBar(Role::Danger, this));
                    break;
                case SessionConfirmation::Paragraph::Weight::unknown:
                    row->addWidget(new WeightBar(Role::Border, this));
                    break;
            }
            row->addWidget(
                wrappedLabel(paragraph.text,
                             VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                             textRole(paragraph.weight), "sessionConfirmationParagraph", this),
                1);
            paragraphs->addLayout(row);
        }
        column->addLayout(paragraphs);
    }

    if (!m_confirmation.path.isEmpty()) {
        const QFont font = VarnuFont::monospace(TypeScale::caption);
        // The text is measured slightly narrower than the column, so lines that fit here also fit
        // in the box with its caret.
        const qreal width = kColumnWidth - kPathSlack;
        const QString shown = fittedPath(m_confirmation.path, font, width, kPathLines);
        m_path = new QPlainTextEdit(this);
        m_path->setObjectName(QStringLiteral("sessionConfirmationPath"));
        // Assistive tools get the whole path even when the visible text is shortened.
        m_path->setAccessibleName(m_confirmation.path);
        m_path->setFont(font);
        m_path->setPlainText(shown);
        m_path->setReadOnly(true);
        // Comes after setReadOnly(), which sets interaction flags of its own and would otherwise
        // replace these.
        m_path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_path->setWordWrapMode(QTextOption::WrapAnywhere);
        m_path->setFrameShape(QFrame::NoFrame);
        m_path->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_path->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_path->setContextMenuPolicy(Qt::NoContextMenu);
        // A click gives the box focus for selecting text, while Tab passes it by and moves between
        // the buttons.
        m_path->setFocusPolicy(Qt::ClickFocus);
        // Any document margin would narrow the wrapping width and add height that the line
        // calculation below does not count.
        m_path->document()->setDocumentMargin(0);
        m_path->setContentsMargins(0, 0, 0, 0);
        m_path->viewport()->setAutoFillBackground(false);
        m_path->setAutoFillBackground(false);
        const int lines = std::min(kPathLines, lineCount(shown, font, width));
        // The scroll bars are off, so the box must be tall enough for its lines. With a font
        // height of 14.4 and two lines, 28.8 rounds up to 29 and the extra pixel makes 30.
        m_path->setFixedHeight(int(std::ceil(QFontMetricsF(font).height() * lines)) + 1);
        column->addSpacing(Spacing::l);
        column->addWidget(m_path);
    }

    // The keep-files button below tests the same optional, so the explanation and its button
    // appear together or not at all.
    if (m_confirmation.keepFiles) {
        column->addSpacing(Spacing::xl);
        column->addWidget(
            wrappedLabel(m_confirmation.keepFiles->explanation,
                         VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                         Role::TextDim, "sessionConfirmationKeepFilesExplanation", this));
    }

    column->addSpacing(Spacing::section);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::m);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare width and pushes the buttons to the trailing edge, in the order
    // Cancel, keep files, primary.
    buttons->addStretch(1);
    auto* cancel = new SheetButton(QStringLiteral("Cancel"), SheetButton::Kind::secondary, this);
    cancel->setObjectName(QStringLiteral("sessionConfirmationCancel"));
    // Calling an empty std::function throws, so each callback is tested first and a sheet made
    // without one ignores the press.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    buttons->addWidget(cancel, 0, Qt::AlignVCenter);
    if (m_confirmation.keepFiles) {
        auto* keep =
            new SheetButton(m_confirmation.keepFiles->title, SheetButton::Kind::secondary, this);
        keep->setObjectName(QStringLiteral("sessionConfirmationKeepFiles"));
        connect(keep, &QAbstractButton::clicked, this, [this] {
            if (m_onConfirm)
                m_onConfirm(true);
        });
        buttons->addWidget(keep, 0, Qt::AlignVCenter);
    }
    auto* primary = new SheetButton(
        m_confirmation.confirmTitle,
        destructive(m_confirmation) ? SheetButton::Kind::destructive : SheetButton::Kind::primary,
        this);
    primary->setObjectName(QStringLiteral("sessionConfirmationPrimary"));
    connect(primary, &QAbstractButton::clicked, this, [this] {
        // The primary action reports false whatever the confirmation keeps: the presenter
        // adds what the confirmation itself says.
        if (m_onConfirm)
            m_onConfirm(false);
    });
    buttons->addWidget(primary, 0, Qt::AlignVCenter);
    column->addLayout(buttons);

    setFixedWidth(kWidth);
    // Must come last, since the height is computed from everything already in the column. It is
    // set once and does not follow later changes to the content.
    setFixedHeight(column->heightForWidth(kWidth));
}

void SessionConfirmationSheet::applyColours() {
    // There is no box when the confirmation has no path.
    if (m_path) {
        const Palette& pal = currentPalette();
        // Starts from the box's own palette so that roles not set here keep their values. Base and
        // Window are transparent to let the card show through behind the text.
        QPalette qp = m_path->palette();
        qp.setColor(QPalette::Base, Qt::transparent);
        qp.setColor(QPalette::Window, Qt::transparent);
        qp.setColor(QPalette::Text, pal.textDim);
        qp.setColor(QPalette::Highlight, pal.selection);
        qp.setColor(QPalette::HighlightedText, pal.text);
        m_path->setPalette(qp);
    }
    update();
}

bool SessionConfirmationSheet::destructive(const SessionConfirmation& confirmation) {
    // Tested first, so it outweighs everything below: even a kill or del whose primary action
    // keeps the files is not drawn as destructive.
    if (confirmation.primaryKeepsFiles)
        return false;
    if (confirmation.command == SessionCommand::kill || confirmation.command == SessionCommand::del)
        return true;
    // For other commands a single data-loss paragraph is enough. With no paragraphs the result is
    // false.
    return std::any_of(confirmation.paragraphs.begin(), confirmation.paragraphs.end(),
                       [](const SessionConfirmation::Paragraph& paragraph) {
                           return paragraph.weight ==
                                  SessionConfirmation::Paragraph::Weight::dataLoss;
                       });
}

void SessionConfirmationSheet::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Accepting the key also stops Qt from passing it on to the parent widget.
            event->accept();  // no default action
            return;
        case Qt::Key_Escape:
            // Escape is Cancel. The sheet stays until the presenter takes it down.
            event->accept();
            // Nothing touches the sheet after this call, as the callback may lead to its being
            // taken down.
            if (m_onCancel)
                m_onCancel();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace varnu
