#include "features/auth/ui/AuthShell.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/Wordmark.h"
#include "features/auth/AuthLegal.h"
#include "features/auth/ui/AuthButtons.h"

namespace varnu {

namespace {
constexpr int kBandHeight = 36;
// Above and below a column taller than the room: the form's last rows stay in view longer.
constexpr qreal kTitleSize = 28;
constexpr qreal kTitleTracking = -0.56;

// The strip of the header and the footer: 36 pt tall with a rule along its bottom edge.
class Band : public QWidget {
public:
    explicit Band(QWidget* parent) : QWidget(parent) {
        setFixedHeight(kBandHeight);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(Spacing::xxl, 0, Spacing::xxl, 0);
        layout->setSpacing(Spacing::m);
        followTheme(this);
    }
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), Theme::current().palette().bgLine);
    }
};

// The fixed-width column. Its height is what its rows need at that width (wrapped notes
// included), so the centring around it never squeezes a row.
class Column : public QWidget {
public:
    explicit Column(QWidget* parent) : QWidget(parent) {
        setFixedWidth(AuthShell::kColumnWidth);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {AuthShell::kColumnWidth, neededHeight()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return false; }

private:
    int neededHeight() const {
        return layout() ? layout()->totalHeightForWidth(AuthShell::kColumnWidth) : 0;
    }
};

}  // namespace

AuthShell::AuthShell(const QString& title, QWidget* action, QWidget* content, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("authShell"));
    setAutoFillBackground(false);
    auto* outer = BareBox::columnOf(this, 0);

    auto* header = new Band(this);
    header->setObjectName(QStringLiteral("headerBand"));
    header->row()->addWidget(new Wordmark(header));
    header->row()->addStretch();
    if (action) {
        action->setParent(header);
        header->row()->addWidget(action);
    }
    outer->addWidget(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("middle"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto* canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(0, Spacing::page, 0, Spacing::page);
    canvasLayout->setSpacing(0);
    // The column is centred when the shell is shown or resized, then stays put: a note that
    // appears under a field grows the column downwards, never moves the fields under the
    // pointer.
    m_top = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    canvasLayout->addItem(m_top);
    auto* centreRow = new QHBoxLayout;
    centreRow->addStretch(1);
    m_column = new Column(canvas);
    m_column->setObjectName(QStringLiteral("column"));
    centreRow->addWidget(m_column);
    centreRow->addStretch(1);
    canvasLayout->addLayout(centreRow);
    canvasLayout->addStretch(1);
    m_scroll->setWidget(canvas);
    // The scroll area paints its widget's background; the shell's own `bg` shows instead.
    canvas->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);

    auto* column = BareBox::columnOf(m_column, 0);
    QFont titleFont = VarnuFont::font(VarnuFont::Face::SemiBold, kTitleSize);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, kTitleTracking);
    m_title = new ThemedLabel(title, titleFont, Role::Text, m_column);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    m_title->setAccessibleName(title);
    column->addWidget(m_title);
    column->addSpacing(Spacing::m);
    m_subtitle = new StyledText(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::headline),
                                Role::TextMid, m_column);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->hide();
    column->addWidget(m_subtitle);
    m_subtitleGap = new QWidget(m_column);
    m_subtitleGap->setFixedHeight(Spacing::xxl);
    m_subtitleGap->hide();
    column->addWidget(m_subtitleGap);
    if (content) {
        content->setParent(m_column);
        column->addWidget(content);
    }

    auto* footer = new Band(this);
    footer->setObjectName(QStringLiteral("footerBand"));
    const QFont footerFont = VarnuFont::monospace(TypeScale::caption);
    footer->row()->addWidget(
        new ThemedLabel(QStringLiteral("Varnu for Linux"), footerFont, Role::TextDim, footer));
    footer->row()->addStretch();
    auto* site = new AuthLink(AuthLegal::siteLabel(), AuthLegal::site(), footerFont, false, footer);
    site->setObjectName(QStringLiteral("siteLink"));
    footer->row()->addWidget(site);
    outer->addWidget(footer);

    followTheme(this);
}

QWidget* withTopSpace(QWidget* widget, int top) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(widget);
    box->setObjectName(widget->objectName() + QStringLiteral("Box"));
    return box;
}

void AuthShell::setSubtitle(QList<StyledText::Run> runs) {
    const bool shown = !runs.isEmpty();
    m_subtitle->setRuns(std::move(runs));
    m_subtitle->setVisible(shown);
    m_subtitleGap->setVisible(shown);
}

QString AuthShell::title() const {
    return m_title->text();
}

QString AuthShell::subtitle() const {
    return m_subtitle->isHidden() ? QString() : m_subtitle->plainText();
}

void AuthShell::contentChanged() {
    // The column's height follows its rows (a note shown, a hint that wraps); the centring
    // layout around it caches sizes, so it is told.
    m_column->updateGeometry();
    // Once more after the rows have settled at their final width.
    QTimer::singleShot(0, m_column, [column = m_column] {
        column->updateGeometry();
        QTimer::singleShot(0, column, &QWidget::updateGeometry);
    });
}

void AuthShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    contentChanged();
    recentre();
    // Again once the rows have their final width (wrapped texts change the column's height).
    QTimer::singleShot(0, this, [self = QPointer<AuthShell>(this)] {
        if (self)
            self->recentre();
    });
}

void AuthShell::recentre() {
    const int column = m_column->hasHeightForWidth() ? m_column->heightForWidth(m_column->width())
                                                     : m_column->sizeHint().height();
    const int viewport = m_scroll->viewport()->height();
    const int margin = viewport - column >= 2 * Spacing::page ? Spacing::page : Spacing::l;
    const int top = std::max(0, (viewport - 2 * margin - column) / 2);
    QLayout* layout = m_scroll->widget()->layout();
    if (m_top->sizeHint().height() == top && layout->contentsMargins().top() == margin)
        return;
    m_top->changeSize(0, top, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->setContentsMargins(0, margin, 0, margin);
    layout->invalidate();
}

void AuthShell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::current().palette().bg);
}

void AuthShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_glow)
        m_glow->setGeometry(rect());
    recentre();
}

}  // namespace varnu
