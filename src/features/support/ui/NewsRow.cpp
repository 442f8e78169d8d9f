/*
 * Builds one announcement as a tree of child widgets, wholly inside the constructor. The read mark
 * is taken once and decides the dot's colour, the title's weight and role, and the button's label.
 * Nothing here changes them later, so showing another mark takes a new row. A press on the button
 * only calls the caller's function, which has to do the marking.
 */
#include "features/support/ui/NewsRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/BillingFormat.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingChip.h"
#include "design/ui/BillingDot.h"
#include "design/ui/ProseView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kNewsRowRowSpacing = 8;
constexpr int kNewsRowDotTop = 6;
constexpr int kNewsRowColumnSpacing = 4;
constexpr int kTitleSpacing = 8;
constexpr qreal kTitlePoints = 13;
constexpr qreal kDatePoints = 11;
constexpr qreal kBodyPoints = 12;

// The unread dot takes the text colour and follows the theme; a read one is transparent.
class UnreadDot : public BillingDot {
public:
    // colourFor is static because it supplies the base class's argument before this object exists.
    // The lambda keeps its own copy of unread, so a theme change looks the colour up again for the
    // same state.
    UnreadDot(bool unread, QWidget* parent) : BillingDot(colourFor(unread), parent) {
        followTheme(this, [this, unread] { setColor(colourFor(unread)); });
    }
    static QColor colourFor(bool unread) {
        return unread ? currentPalette().text : QColor(Qt::transparent);
    }
};
}  // namespace

NewsRow::NewsRow(const NewsItem& item, bool isRead, std::function<void()> onToggleRead,
                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("newsRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kNewsRowRowSpacing);
    auto* dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, kNewsRowDotTop, 0, 0);
    auto* dot = new UnreadDot(!isRead, this);
    dot->setObjectName(QStringLiteral("newsUnreadDot"));
    // A read row keeps its transparent dot at this same size, so titles of read and unread rows
    // start at the same x.
    dot->setFixedSize(dot->sizeHint());
    dotColumn->addWidget(dot);
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);

    auto* column = new QVBoxLayout;
    column->setSpacing(kNewsRowColumnSpacing);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(kTitleSpacing);
    auto* title = new ThemedLabel(
        item.title,
        VarnuFont::font(isRead ? VarnuFont::Face::Regular : VarnuFont::Face::SemiBold,
                        kTitlePoints),
        isRead ? Role::TextMid : Role::Text, this);
    title->setObjectName(QStringLiteral("newsTitle"));
    title->setWordWrap(true);
    titleLine->addWidget(title, 1, Qt::AlignTop);
    if (item.pinned)
        titleLine->addWidget(new BillingChip(QStringLiteral("pinned"), this), 0, Qt::AlignTop);
    // A category that is absent and one that is an empty string both give no chip.
    if (item.category && !item.category->isEmpty())
        titleLine->addWidget(new BillingChip(*item.category, this), 0, Qt::AlignTop);
    m_toggle =
        new BillingButton(isRead ? QStringLiteral("Mark unread") : QStringLiteral("Mark read"),
                          BillingButton::Kind::link, this);
    m_toggle->setObjectName(QStringLiteral("newsToggleRead"));
    // The function is copied into the connection, since the constructor's parameter is gone by the
    // time of a click. Calling an empty std::function throws, hence the test.
    connect(m_toggle, &QAbstractButton::clicked, this, [onToggleRead] {
        if (onToggleRead)
            onToggleRead();
    });
    titleLine->addWidget(m_toggle, 0, Qt::AlignTop);
    column->addLayout(titleLine);
    if (item.publishedAt) {
        auto* date = new ThemedLabel(BillingFormat::day(item.publishedAt),
                                     VarnuFont::monospace(kDatePoints), Role::TextFaint, this);
        date->setObjectName(QStringLiteral("newsDate"));
        column->addWidget(date);
    }
    m_body = new ProseView(QString(), kBodyPoints, Role::TextMid, this);
    m_body->setObjectName(QStringLiteral("newsBody"));
    m_body->setRuns(BillingFormat::prose(item.body));
    column->addWidget(m_body);
    row->addLayout(column, 1);
}

}  // namespace varnu
