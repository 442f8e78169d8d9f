/*
 * Draws the small controls of the new-workspace form and turns mouse and key input into signals or
 * callbacks. The setters change what is shown without emitting anything, so a refresh from the
 * model does not come back as a user's edit. Size hints measure with the fonts that the painting
 * uses, and colours are read from the current palette at paint time, so a theme change needs no
 * more than a repaint. The last functions create preset text fields and update their text.
 */
#include "features/new_workspace/ui/NewWorkspaceControls.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/Well.h"
#include "design/ui/Themed.h"
#include "design/ui/VarnuField.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
// The default for regular() and semibold(), so measuring and painting agree on the size.
constexpr qreal kTitleSize = 13;
constexpr qreal kRingDot = 7;
constexpr qreal kFieldHeight = 30;
constexpr qreal kChevron = 9;

QFont regular(qreal size = kTitleSize) {
    return VarnuFont::font(VarnuFont::Face::Regular, size);
}
QFont semibold(qreal size = kTitleSize) {
    return VarnuFont::font(VarnuFont::Face::SemiBold, size);
}

// The setup shared by the buttons drawn here. The accessible name is set explicitly, so it no
// longer follows the button's text and has to be updated along with it.
void prepareButton(QAbstractButton* b, const QString& name) {
    b->setAccessibleName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    followTheme(b);
}
}  // namespace

// --- NWButton ----------------------------------------------------------------------------

NWButton::NWButton(const QString& title, Kind kind, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind) {
    setText(title);
    prepareButton(this, title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NWButton::setTitle(const QString& title) {
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title);
    // The size policy is fixed and the width comes from the text, so the layout must be told to
    // ask for the size hint again.
    updateGeometry();
}

// A quiet button has no side padding and its own least height. The width is rounded up so that no
// fraction of the text is lost: an advance of 61.2 without padding gives 62.
QSize NWButton::sizeHint() const {
    const QFontMetricsF fm(m_kind == Kind::primary ? semibold() : regular());
    const qreal pad = m_kind == Kind::quiet ? 0 : kPadX;
    const qreal height = m_kind == Kind::quiet ? kQuietMinHeight : kMinHeight;
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 2 * pad)), int(height));
}

void NWButton::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const bool on = isEnabled();
    QColor label;
    switch (m_kind) {
        case Kind::primary:
            Shapes::fill(p, r, kRadius, on ? pal.text : pal.textFaint);
            label = on ? pal.bg : pal.bgSoft;
            p.setFont(semibold());
            break;
        case Kind::secondary:
            Well::paint(p, r, kRadius, pal);
            label = on ? pal.text : pal.textFaint;
            p.setFont(regular());
            break;
        // Draws neither fill nor border, just the label.
        case Kind::quiet:
            label = on ? pal.textMid : pal.textFaint;
            p.setFont(regular());
            break;
    }
    // Applied after the switch, so a pressed button of whichever kind fades its label alone.
    if (isDown())
        label.setAlphaF(0.7f);
    p.setPen(label);
    p.drawText(r, Qt::AlignCenter, text());
}

// --- NWCheckbox --------------------------------------------------------------------------

NWCheckbox::NWCheckbox(const QString& title, std::optional<QString> symbol, QWidget* parent)
    : KitCheckbox(title, {kBox, Radius::control, kTitleSize, Role::Text, Spacing::xxs},
                  std::move(symbol), parent) {}

// --- NWRadio -----------------------------------------------------------------------------

NWRadio::NWRadio(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    prepareButton(this, title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Clicking does not change m_on; the caller has to hear the click and call this, for the chosen
// radio and for the one that loses the choice.
void NWRadio::setOn(bool on) {
    if (on == m_on)
        return;
    m_on = on;
    update();
}

// Box size and gap are borrowed from NWCheckbox, so the two controls share their measures. The
// extra 4 leaves room above and below the taller of ring and text.
QSize NWRadio::sizeHint() const {
    const QFontMetricsF fm(regular());
    return QSize(int(std::ceil(NWCheckbox::kBox + NWCheckbox::kGap + fm.horizontalAdvance(text()))),
                 int(std::max<qreal>(NWCheckbox::kBox, fm.height()) + 4));
}

void NWRadio::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = NWCheckbox::kBox;
    // A pen of width 1 reaches half a point to either side of its path. Starting at 0.5 with a
    // width of side - 1, the drawn ring covers exactly 0 to side and is not clipped at the left.
    const QRectF ring(0.5, (height() - side) / 2 + 0.5, side - 1, side - 1);
    p.setBrush(pal.bgQuiet);
    p.setPen(QPen(m_on ? pal.text : pal.border, 1));
    p.drawEllipse(ring);
    if (m_on) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.text);
        // Qt takes radii here, so the dot of 7 is drawn with 3.5.
        p.drawEllipse(ring.center(), kRingDot / 2, kRingDot / 2);
    }
    p.setFont(regular());
    p.setPen(isEnabled() ? pal.text : pal.textDim);
    const qreal x = side + NWCheckbox::kGap;
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- NWSegmented -------------------------------------------------------------------------

NWSegmented::NWSegmented(QStringList titles, QWidget* parent)
    : QWidget(parent), m_titles(std::move(titles)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_titles.join(QStringLiteral(", ")));
    followTheme(this);
}

// Changes the highlight without emitting chosen. An index outside the titles highlights no
// segment.
void NWSegmented::setSelected(int index) {
    if (index == m_selected)
        return;
    m_selected = index;
    update();
}

// Segments are equally wide, so the widest title sets the size for them all. It is measured in
// semibold, since whichever segment is selected is drawn that way. With a widest title of 76 and
// two titles, the segments take 2 * (76 + 24) = 200, plus the padding at both ends and one gap.
QSize NWSegmented::sizeHint() const {
    const QFontMetricsF fm(semibold());
    qreal w = 0;
    for (const QString& t : m_titles)
        w = std::max(w, fm.horizontalAdvance(t) + 24);
    return QSize(int(std::ceil(w * m_titles.size() + 2 * Spacing::xxs +
                               Spacing::xxs * (m_titles.size() - 1))),
                 int(kSegmentHeight + 2 * Spacing::xxs));
}

// Shares out what is left after the padding at both ends and the n - 1 gaps. Painting and hit
// testing both use this rectangle, so a click lands on the segment seen there. The lower bound of
// 1 keeps the division valid with no titles.
QRect NWSegmented::segmentRect(int index) const {
    const qsizetype n = std::max<qsizetype>(1, m_titles.size());
    const qreal inner = width() - 2 * Spacing::xxs - Spacing::xxs * (n - 1);
    const qreal w = inner / n;
    return QRectF(Spacing::xxs + index * (w + Spacing::xxs), Spacing::xxs, w, kSegmentHeight)
        .toRect();
}

void NWSegmented::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const QRectF track(rect());
    Well::paint(p, track, Radius::box, pal);
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRectF seg = segmentRect(i);
        const bool on = i == m_selected;
        if (on)
            Shapes::fill(p, seg, Radius::control, pal.selected);
        p.setFont(on ? semibold() : regular());
        p.setPen(on ? pal.text : pal.textMid);
        p.drawText(seg, Qt::AlignCenter, m_titles.at(i));
    }
}

// A press in the padding or in a gap does nothing. Pressing the segment that is already selected
// emits chosen again, so a listener must accept a repeat.
void NWSegmented::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled())
        return;
    for (int i = 0; i < m_titles.size(); ++i)
        if (segmentRect(i).contains(event->position().toPoint())) {
            // Done before the signal, so a listener that reads the selection finds the new one.
            setSelected(i);
            Q_EMIT chosen(i);
            return;
        }
}

void NWSegmented::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0) {
        // Keys other than the two arrows go to the base class, which leaves them unaccepted so
        // that a parent can handle them.
        QWidget::keyPressEvent(event);
        return;
    }
    // Stops at the ends without wrapping. With three segments and index 2 selected, Right gives
    // clamp(3, 0, 2) = 2, and chosen(2) is emitted once more.
    const int next = std::clamp(m_selected + step, 0, int(m_titles.size()) - 1);
    setSelected(next);
    Q_EMIT chosen(next);
}

void NWSegmented::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

// --- NWMenuField -------------------------------------------------------------------------

NWMenuField::NWMenuField(Fill fill, QWidget* parent)
    : QAbstractButton(parent), m_fill(std::move(fill)) {
    prepareButton(this, QString());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Connected to clicked, so the keyboard opens the menu as well as the mouse.
    connect(this, &QAbstractButton::clicked, this, &NWMenuField::open);
}

// Title and detail are compared together, since a new detail under the same title also needs a
// repaint. The accessible name joins both, as in "main, default".
void NWMenuField::setTitle(const QString& title, std::optional<QString> detail) {
    if (title == text() && detail == m_detail)
        return;
    setText(title);
    m_detail = std::move(detail);
    setAccessibleName(m_detail ? title + QStringLiteral(", ") + *m_detail : title);
    update();
}

// Allows for the title, the side padding and the chevron. The detail is not counted; it gets
// whatever room paintEvent finds left.
QSize NWMenuField::sizeHint() const {
    const QFontMetricsF fm(regular());
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 2 * Spacing::l + 24)),
                 int(kFieldHeight));
}

// Builds a fresh menu for each opening and lets the fill callback add the entries. popup returns
// while the menu is still showing, so the menu lives on the heap and deletes itself when it
// closes.
void NWMenuField::open() {
    if (!isEnabled() || !m_fill)
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(objectName() + QStringLiteral(".menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Filled before popup, so the menu's size and position are worked out from its entries.
    m_fill(*menu);
    m_menu = menu;
    // The menu destroys itself, so the pointer is cleared at that moment and does not dangle.
    connect(menu, &QObject::destroyed, this, [this] { m_menu = nullptr; });
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void NWMenuField::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    Well::paint(p, r, Radius::control, pal);
    const qreal chevron = Symbols::boxSide(kChevron);
    // The chevron is placed first, from the right edge; title and detail share what remains to its
    // left.
    const qreal right = width() - Spacing::l - chevron;
    Symbols::paint(p, QRectF(right, (height() - chevron) / 2, chevron, chevron),
                   QStringLiteral("chevron.up.chevron.down"), pal.textDim);
    qreal x = Spacing::l;
    const qreal room = right - 4 - x;
    const QFontMetricsF fm(regular());
    const QString title = fm.elidedText(text(), Qt::ElideRight, room);
    p.setFont(regular());
    p.setPen(isEnabled() ? pal.text : pal.textDim);
    p.drawText(QRectF(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    // Moves on by the width of the title as drawn, shortened or not, so the detail starts 8 after
    // it.
    x += fm.horizontalAdvance(title) + 8;
    // A long title can leave no room. With right at 200 and the title ending at 190, x becomes
    // 198, which is past 196, and the detail is left out.
    if (m_detail && x < right - 4) {
        const QFont small = regular(12);
        p.setFont(small);
        p.setPen(pal.textDim);
        const QString detail =
            QFontMetricsF(small).elidedText(*m_detail, Qt::ElideRight, right - 4 - x);
        p.drawText(QRectF(x, 0, right - 4 - x, height()), Qt::AlignVCenter | Qt::AlignLeft, detail);
    }
}

// --- fields ------------------------------------------------------------------------------

VarnuField* makeMonoField(const QString& placeholder, QWidget* parent) {
    auto* field = new VarnuField(parent);
    field->setPlaceholder(placeholder);
    field->setFieldFont(VarnuFont::monospace(TypeScale::caption));
    // The placeholder doubles as the field's name until a caller sets a better one.
    field->setFieldName(placeholder);
    return field;
}

VarnuField* makeTextField(const QString& placeholder, bool secure, QWidget* parent) {
    auto* field = new VarnuField(parent);
    field->setPlaceholder(placeholder);
    field->setSecure(secure);
    // As in makeMonoField, the placeholder serves as the name at first.
    field->setFieldName(placeholder);
    return field;
}

// Leaves equal text alone. When the user types, the edit goes to the model and the refresh brings
// the same text back; setting it again could disturb the caret and the selection.
void syncFieldText(VarnuField* field, const QString& text) {
    if (field->text() != text)
        field->setText(text);
}

}  // namespace varnu
