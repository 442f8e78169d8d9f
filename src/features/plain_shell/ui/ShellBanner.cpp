/*
 * Builds and paints the strip above the terminal. The constructor lays out a stripe, a text column
 * and a row for buttons once; each setContent then rewrites the texts and replaces the buttons.
 * The text getters read back from the widgets instead of from stored copies, so they report what
 * the strip holds now. Colours are taken from the current palette during painting, so a repaint is
 * enough to pick up a new theme.
 */
#include "features/plain_shell/ui/ShellBanner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kStripeWidth = 2;
constexpr int kRule = 1;
}  // namespace

class ShellBanner::Stripe final : public QWidget {
public:
    explicit Stripe(QWidget* parent) : QWidget(parent) {
        // Fixed across and expanding down, so the stripe runs the full height of the row however
        // far the texts wrap.
        setFixedWidth(kStripeWidth);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    bool waiting = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& pal = currentPalette();
        p.fillRect(rect(), waiting ? pal.warning : pal.danger);
    }
};

namespace {
// A plain text button without a bezel.
class PlainButton final : public QPushButton {
public:
    PlainButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
        setObjectName(QStringLiteral("shellBannerButton"));
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
        setAccessibleName(title);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& pal = currentPalette();
        p.setFont(font());
        p.setPen(underMouse() ? pal.text : pal.textMid);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    // Measured from the text alone, since paintEvent draws no bezel: half of the added width falls
    // on each side of the centred title.
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text()) + 2 * Spacing::xs, m.height() + Spacing::xs};
    }
};
}  // namespace

ShellBanner::ShellBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shellBanner"));
    auto* row = new QHBoxLayout(this);
    // The bottom margin is one rule deeper than the top one, which keeps the children off the line
    // that paintEvent draws along the lower edge.
    row->setContentsMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m + kRule);
    row->setSpacing(Spacing::m);
    m_stripe = new Stripe(this);
    row->addWidget(m_stripe);
    auto* column = new QVBoxLayout;
    column->setSpacing(Spacing::xs);
    m_headline =
        new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                        Role::Text, this);
    m_headline->setObjectName(QStringLiteral("shellBannerHeadline"));
    m_headline->setWordWrap(true);
    m_detail =
        new ThemedLabel(QString(), VarnuFont::monospace(TypeScale::caption), Role::TextDim, this);
    m_detail->setObjectName(QStringLiteral("shellBannerDetail"));
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_headline);
    column->addWidget(m_detail);
    // The stretch gives the texts all spare width, which pushes the buttons to the trailing end.
    row->addLayout(column, 1);
    row->addSpacing(Spacing::m);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(Spacing::m);
    row->addLayout(m_buttons);
    row->setAlignment(m_buttons, Qt::AlignTop);
    followTheme(this);
}

void ShellBanner::setContent(const QString& headline, const std::optional<QString>& detail,
                             bool isWaiting, std::vector<Button> buttons) {
    m_waiting = isWaiting;
    // The stripe's flag is a plain field, so setting it repaints nothing until update() is called.
    m_stripe->waiting = isWaiting;
    m_stripe->update();
    m_headline->setText(headline);
    // An absent detail and an empty one are treated alike: the label is hidden and takes no line
    // under the headline.
    const bool hasDetail = detail && !detail->isEmpty();
    m_detail->setText(hasDetail ? *detail : QString());
    m_detail->setVisible(hasDetail);
    while (QLayoutItem* item = m_buttons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (Button& b : buttons) {
        auto* button = new PlainButton(b.title, this);
        // The buttons were passed by value, so each action can be moved into its connection.
        connect(button, &QPushButton::clicked, this, std::move(b.action));
        m_buttons->addWidget(button, 0, Qt::AlignTop);
    }
    setAccessibleName(headline);

    updateGeometry();
}

QString ShellBanner::headline() const {
    return m_headline->text();
}

QString ShellBanner::detail() const {
    // isVisibleTo asks whether the label would show if the strip did, so the answer is right even
    // while the whole strip is hidden.
    return m_detail->isVisibleTo(this) ? m_detail->text() : QString();
}

QStringList ShellBanner::buttonTitles() const {
    QStringList out;
    for (int i = 0; i < m_buttons->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(m_buttons->itemAt(i)->widget()))
            out << b->text();
    return out;
}

void ShellBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette& pal = currentPalette();
    p.fillRect(rect(), pal.bgQuiet);
    p.fillRect(QRect(0, height() - kRule, width(), kRule), pal.bgLine);
}

}  // namespace varnu
