/*
 * Builds the frame of a file sheet once and swaps the part in the middle. The constructor lays out
 * header, content holder and footer; after that a subclass asks contentChanges whether to rebuild,
 * calls freshContent for an empty column and fills it with the add pieces. Those pieces use
 * m_content and m_contentColumn, which are null until the first freshContent, so that call has to
 * come first. The list widget is carried from one content to the next instead of being deleted
 * with it.
 */
#include "design/ui/FileListSheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/BillingSpinner.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
// Narrower than the sheet's 560, so a long failure sentence wraps into a centred block instead of
// running from edge to edge.
constexpr int kFileListSheetFailureWidth = 380;
}  // namespace

FileListSheet::FileListSheet(const QString& title, const QString& footnote, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    auto* column = BareBox::columnOf(this, 0);

    m_header = new QWidget(this);
    m_headerColumn = new QVBoxLayout(m_header);
    m_headerColumn->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    m_headerColumn->setSpacing(kGap);
    m_titleRow = new QHBoxLayout;
    auto* titleLabel = new ThemedLabel(
        title, VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body), Role::Text, m_header);
    titleLabel->setTextFormat(Qt::PlainText);  // a host's name comes from outside
    m_titleRow->addWidget(titleLabel);
    m_titleRow->addStretch(1);
    m_headerColumn->addLayout(m_titleRow);
    column->addWidget(m_header);
    column->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, this));
    m_contentHolder = new QVBoxLayout;
    m_contentHolder->setContentsMargins(0, 0, 0, 0);
    // The only stretch factor in this column: the content takes whatever height the header,
    // hairlines and footer leave of the fixed 500.
    column->addLayout(m_contentHolder, 1);
    column->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, this));

    m_footer = new QWidget(this);
    m_footerRow = new QHBoxLayout(m_footer);
    m_footerRow->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    m_footerRow->setSpacing(kGap);
    m_footerRow->addWidget(
        new ThemedLabel(footnote, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                        Role::TextDim, m_footer));
    // Buttons that a sheet adds to footerRow() land after this stretch, at the trailing edge.
    m_footerRow->addStretch(1);
    column->addWidget(m_footer);
    followTheme(this);
}

// m_contentShown starts empty, and an empty optional equals no state, so the first call returns
// true. The new state is recorded before anything is built, so a caller that gets true must
// rebuild: asking again with the same state returns false.
bool FileListSheet::contentChanges(const ContentState& now) {
    if (m_contentShown == now)
        return false;
    m_contentShown = now;
    return true;
}

QVBoxLayout* FileListSheet::freshContent(const QString& objectName) {
    // Deleting m_content deletes its children, so a list still inside it is first moved to the
    // sheet. The parent check leaves alone a list that is elsewhere, and the QPointer reads null
    // if the list has been destroyed.
    if (m_list && m_list->parentWidget() == m_content) {
        m_list->hide();
        m_list->setParent(this);
    }
    // Null the first time, which delete accepts. Deleting the widget also takes it out of
    // m_contentHolder, so the new one does not share the space with it.
    delete m_content;
    m_content = new QWidget(this);
    if (!objectName.isEmpty())
        m_content->setObjectName(objectName);
    m_contentColumn = BareBox::columnOf(m_content, 0);
    m_contentHolder->addWidget(m_content);
    return m_contentColumn;
}

void FileListSheet::addFailure(const QString& text, const QString& name, const QString& retryName,
                               std::function<void()> retry) {
    QVBoxLayout* column = m_contentColumn;
    // Equal stretches here and at the end share the spare height, which centres the sentence and
    // its button vertically.
    column->addStretch(1);
    auto* sentence =
        new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                        Role::Text, m_content);
    sentence->setObjectName(name);
    // Angle brackets in the text show as written instead of being read as markup.
    sentence->setTextFormat(Qt::PlainText);
    sentence->setWordWrap(true);
    sentence->setAlignment(Qt::AlignHCenter);
    sentence->setMaximumWidth(kFileListSheetFailureWidth);
    column->addWidget(sentence, 0, Qt::AlignHCenter);
    column->addSpacing(kGap);
    auto* again =
        new SheetButton(QStringLiteral("Try again"), SheetButton::Kind::secondary, m_content);
    if (!retryName.isEmpty())
        again->setObjectName(retryName);
    connect(again, &QAbstractButton::clicked, this, [retry = std::move(retry)] { retry(); });
    column->addWidget(again, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void FileListSheet::addLoading(bool spinning) {
    m_contentColumn->addStretch(1);
    if (spinning)
        m_contentColumn->addWidget(new BillingSpinner(m_content), 0, Qt::AlignCenter);
    m_contentColumn->addStretch(1);
}

QHBoxLayout* FileListSheet::addWarningStrip(const QString& name, QWidget** strip) {
    auto* box = new QWidget(m_content);
    box->setObjectName(name);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    line->setSpacing(kGap);
    // Aligned to the top, so the sign stays by the first line when the caller's text wraps.
    line->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), TypeScale::caption,
                                   Role::Warning, box),
                    0, Qt::AlignTop);
    m_contentColumn->addWidget(box);
    // A caller that has no use for the box itself passes null.
    if (strip)
        *strip = box;
    return line;
}

void FileListSheet::addEmpty(const QString& text, const QString& name) {
    m_contentColumn->addStretch(1);
    auto* empty =
        new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                        Role::TextDim, m_content);
    if (!name.isEmpty())
        empty->setObjectName(name);
    empty->setAlignment(Qt::AlignCenter);
    m_contentColumn->addWidget(empty);
    m_contentColumn->addStretch(1);
}

void FileListSheet::addList(QWidget* list, int padY) {
    m_list = list;
    m_contentColumn->addSpacing(padY);
    // Adding the list to the column makes m_content its parent, which is what freshContent looks
    // for when it rescues the list.
    m_contentColumn->addWidget(list, 1);
    m_contentColumn->addSpacing(padY);
    // Needed when the list is reused: freshContent hid it explicitly, and a new parent alone does
    // not bring it back.
    list->show();
}

void FileListSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Shapes::fillRounded(p, QRectF(rect()), Radius::card, currentPalette().bgSoft);
}

}  // namespace varnu
