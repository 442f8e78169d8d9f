/*
 * Lays out the centred notice and its one button. The constructor builds the widgets once, and
 * setContent rewrites them for each new state. A click goes to the handler given through
 * setOnPrimary, which is looked up at that moment.
 */
#include "features/plain_shell/ui/ShellNotice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr qreal kShellNoticeSymbolPoints = 20;
constexpr int kMessageMaxWidth = 420;
constexpr int kMessageStretch = 100;  // the message takes its width before the margins grow
constexpr int kButtonMinHeight = 28;

// The notice's one action: its title on a filled rounded rectangle.
class FilledButton final : public QPushButton {
public:
    explicit FilledButton(QWidget* parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("shellNoticePrimary"));
        setCursor(Qt::PointingHandCursor);
        setFont(VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body));
    }
    // The height is at least the minimum but grows with the font: a text height of 17 gives 28,
    // one of 32 gives 32.
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text()) + 2 * Spacing::l,
                std::max(kButtonMinHeight, m.height())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& pal = currentPalette();
        Shapes::fillRounded(p, QRectF(rect()), Radius::control,
                            isEnabled() ? pal.text : pal.textFaint);
        p.setFont(font());
        p.setPen(pal.bgSoft);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};
}  // namespace

ShellNotice::ShellNotice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shellNotice"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::section, Spacing::section, Spacing::section,
                               Spacing::section);
    column->setSpacing(Spacing::m);
    // This stretch and its equal at the end of the column share the spare height, which centres
    // the notice vertically.
    column->addStretch(1);
    m_symbol =
        new SymbolView(QStringLiteral("terminal"), kShellNoticeSymbolPoints, Role::TextDim, this);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_title =
        new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::headline),
                        Role::Text, this);
    m_title->setObjectName(QStringLiteral("shellNoticeTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_message =
        new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                        Role::TextMid, this);
    m_message->setObjectName(QStringLiteral("shellNoticeMessage"));
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    m_message->setMaximumWidth(kMessageMaxWidth);
    // This replaces the label's whole size policy, so the height-for-width flag has to be set on
    // it as well; without it the layout would not ask how tall the wrapped text is at its real
    // width, and lines could be cut off.
    QSizePolicy wraps(QSizePolicy::Expanding, QSizePolicy::Minimum);
    wraps.setHeightForWidth(true);
    m_message->setSizePolicy(wraps);
    // Centred by the stretches on either side; it wraps at its width, at most the maximum.
    auto* line = new QHBoxLayout;
    line->addStretch(1);
    line->addWidget(m_message, kMessageStretch);
    line->addStretch(1);
    column->addLayout(line);
    column->addSpacing(Spacing::xs);
    m_primary = new FilledButton(this);
    // Connected once for the life of the notice; the handler may be set or replaced later, and a
    // click without one does nothing.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (m_onPrimary)
            m_onPrimary();
    });
    column->addWidget(m_primary, 0, Qt::AlignHCenter);
    column->addStretch(1);
    followTheme(this);
}

void ShellNotice::setContent(const QString& symbol, const QString& title, const QString& message,
                             const std::optional<QString>& primary, bool busy) {
    m_symbol->setName(symbol);
    m_title->setText(title);
    m_message->setText(message);
    m_primary->setVisible(primary.has_value());
    // Without an action the hidden button keeps its old label and enabled state; the next content
    // that has one sets both again.
    if (primary) {
        const QString label = busy ? QStringLiteral("Starting…") : *primary;
        m_primary->setText(label);
        m_primary->setAccessibleName(label);
        // Disabled while busy, so a second click cannot ask for another start.
        m_primary->setEnabled(!busy);
        m_primary->updateGeometry();
    }
    setAccessibleName(title);
}

QString ShellNotice::title() const {
    return m_title->text();
}

QString ShellNotice::message() const {
    return m_message->text();
}

}  // namespace varnu
