/*
 * Supplies the small building blocks from which the new-workspace sheet and its sections are
 * composed: notices, hints, labelled rows, a path display, a title bar and a stacking helper. They
 * know nothing of the form model; callers push text and tone in through constructors and setters.
 * Colours are looked up in the current palette, either at paint time or by writing them into a
 * label's palette, and followTheme ties each widget to theme changes. A label coloured the second
 * way needs a callback that colours it again.
 */
#include "features/new_workspace/ui/NewWorkspaceLayout.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/Well.h"
#include "design/ui/BareBox.h"
#include "design/ui/Themed.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr int kWellHeight = 30;
constexpr int kClose = 20;
constexpr qreal kCloseSymbol = 10;

// Only waiting and failed have a colour of their own; done and quiet fall through to the neutral
// line colour. There is no default case, so a compiler can warn when a new tone isn't handled.
QColor barColour(Tone tone) {
    const Palette& pal = currentPalette();
    switch (tone) {
        case Tone::waiting:
            return pal.warning;
        case Tone::failed:
            return pal.danger;
        case Tone::done:
        case Tone::quiet:
            break;
    }
    return pal.bgLine;
}

// Writes a resolved colour and not the role, so the label keeps the old theme's colour until this
// is called again.
void colourLabel(QLabel* label, Role role) {
    QPalette qp = label->palette();
    qp.setColor(QPalette::WindowText, currentPalette().color(role));
    label->setPalette(qp);
}

// The cross has no text, so the tooltip and accessible name are what tell people and screen
// readers its purpose. StrongFocus lets it be reached by Tab as well as by click.
class CloseButton final : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(kClose, kClose);
        setToolTip(QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal side = Symbols::boxSide(kCloseSymbol);
        Symbols::paint(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                       QStringLiteral("xmark"), currentPalette().textDim, Symbols::Weight::Medium);
    }
};
}  // namespace

// --- NWRule ------------------------------------------------------------------------------

NWRule::NWRule(QWidget* parent) : QWidget(parent), m_label(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    // The left margin leaves room for the bar that paintEvent() draws: 2 for the bar plus 8 for
    // the gap puts the text at x = 10.
    row->setContentsMargins(kBar + kGap, 0, 0, 0);
    row->setSpacing(0);
    m_label->setWordWrap(true);
    // Plain text keeps characters such as < in a message literal, where QLabel would otherwise
    // guess whether it is rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    applyColours();
    followTheme(this, [this] { applyColours(); });
}

// The tone drives two things drawn in different ways: the label's palette, set by applyColours(),
// and the bar, which needs update() to be painted again.
void NWRule::setNotice(const QString& text, Tone tone) {
    m_label->setText(text);
    m_label->setAccessibleName(text);
    setAccessibleName(text);
    m_tone = tone;
    applyColours();
    update();
}

QString NWRule::text() const {
    return m_label->text();
}

void NWRule::applyColours() {
    colourLabel(m_label, m_tone == Tone::quiet ? Role::TextMid : Role::Text);
}

void NWRule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, kBar, height()), barColour(m_tone));
}

// --- NWHint ------------------------------------------------------------------------------

NWHint::NWHint(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    colourLabel(this, Role::TextDim);
    followTheme(this, [this] { colourLabel(this, Role::TextDim); });
}

// --- NWRow -------------------------------------------------------------------------------

NWRow::NWRow(const QString& label, QWidget* content, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_content(content) {
    auto* row = BareBox::rowOf(this, kGap);
    // The fixed width lines the contents up from row to row. A long label wraps within its column
    // and doesn't push the content aside.
    m_label->setFixedWidth(kLabelWidth);
    m_label->setMinimumHeight(kMinHeight);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    colourLabel(m_label, Role::TextMid);
    followTheme(m_label, [this] { colourLabel(m_label, Role::TextMid); });
    row->addWidget(m_label, 0, Qt::AlignTop);
    content->setParent(this);
    // Content at least as tall as the label's minimum keeps a short control level with its label,
    // which is aligned to the top of the row. A minimum that is already larger stays, so 50
    // remains 50 while 0 becomes 30. Continuation rows have no label to match and keep their own
    // height.
    if (!label.isEmpty())
        content->setMinimumHeight(std::max(content->minimumHeight(), kMinHeight));
    row->addWidget(content, 1);
    if (!label.isEmpty())
        content->setAccessibleDescription(label);
}

void NWRow::setLabel(const QString& label) {
    m_label->setText(label);
}

// --- NWPathWell --------------------------------------------------------------------------

NWPathWell::NWPathWell(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kWellHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
}

// Callers may set the same path on every refresh; the early return then saves the repaint and the
// tooltip and accessibility updates. The tooltip carries the whole path, since the painted one may
// be cut.
void NWPathWell::setPath(const QString& path, const QStringList& marks) {
    if (path == m_path && marks == m_marks)
        return;
    m_path = path;
    m_marks = marks;
    setToolTip(path);
    // Marks are joined to the path because they are painted and not child labels: path /srv/app
    // with marks a and b reads as "/srv/app, a b".
    setAccessibleName(marks.isEmpty() ? path : path + QStringLiteral(", ") + marks.join(u' '));
    update();
}

QSize NWPathWell::sizeHint() const {
    return QSize(240, kWellHeight);
}

void NWPathWell::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    Well::paint(p, r, Radius::control, pal);
    const QFont markFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
    const QFontMetricsF mm(markFont);
    qreal right = width() - Spacing::l;
    p.setFont(markFont);
    p.setPen(pal.textDim);
    // Marks are placed from the last to the first, moving left, so they still read in list order.
    // With widths 30 and 20, the second takes the last 20 points, right then drops by 28, and the
    // first ends 8 points before the second.
    for (qsizetype i = m_marks.size() - 1; i >= 0; --i) {
        const qreal w = mm.horizontalAdvance(m_marks.at(i));
        p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter, m_marks.at(i));
        right -= w + 8;
    }
    const QFont mono = VarnuFont::monospace(TypeScale::caption);
    p.setFont(mono);
    p.setPen(pal.textMid);
    // The path gets what the marks leave over. The clamp keeps the width from going negative when
    // the marks fill a narrow well. Eliding on the left keeps the end of the path, which tells
    // folders apart.
    const qreal room = std::max<qreal>(0, right - Spacing::l);
    p.drawText(QRectF(Spacing::l, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(mono).elidedText(m_path, Qt::ElideLeft, room));
}

// --- NWSheetHeader -----------------------------------------------------------------------

NWSheetHeader::NWSheetHeader(const QString& title, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_title(new QLabel(title, this)) {
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the row clear of the line painted along the lowest pixel row, y
    // = 35 at the fixed height of 36.
    row->setContentsMargins(Spacing::xxl, 0, Spacing::xxl, 1);
    row->setSpacing(8);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body));
    m_title->setAccessibleName(title);
    colourLabel(m_title, Role::Text);
    followTheme(this, [this] { colourLabel(m_title, Role::Text); });
    row->addWidget(m_title);
    row->addStretch(1);
    auto* close = new CloseButton(this);
    close->setObjectName(QStringLiteral("sheetClose"));
    // The callback is moved into the connection, which becomes its only holder here. An empty one
    // is allowed and makes the button do nothing.
    connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    row->addWidget(close);
}

void NWSheetHeader::setTitle(const QString& title) {
    m_title->setText(title);
}

void NWSheetHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), currentPalette().bgLine);
}

// The layout gives each child the new box as parent, so the children are owned by the box. The box
// itself belongs to the caller until it has a parent, as when an NWRow takes it as content.
QWidget* nwStack(const QList<QWidget*>& children, int spacing, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = BareBox::columnOf(box, spacing);
    for (QWidget* child : children)
        column->addWidget(child);
    return box;
}

}  // namespace varnu
