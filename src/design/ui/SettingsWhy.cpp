/*
 * Shows a row that opens and closes a block of content beneath it. The state is m_open alone: a
 * click flips it, and apply carries it to the chevron, the accessible description and the
 * content's visibility. The constructor calls apply last, when all three exist, and that call is
 * what hides the content at first. Closing only hides the content, so the widget itself is kept.
 */
#include "design/ui/SettingsWhy.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/SymbolView.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kChevronWidth = 10;
constexpr qreal kChevronPoints = 9;

// The plain button whose whole rectangle, gaps included, is the hit area.
class WhyButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // QAbstractButton leaves this pure virtual, so it must be defined; the chevron and label are
    // child widgets that paint themselves.
    void paintEvent(QPaintEvent*) override {}
};
}  // namespace

SettingsWhy::SettingsWhy(const QString& label, QWidget* content, QWidget* parent)
    : QWidget(parent), m_content(content) {
    setObjectName(QStringLiteral("settingsWhy"));
    auto* column = BareBox::columnOf(this, Spacing::m);
    m_toggle = new WhyButton(this);
    m_toggle->setObjectName(QStringLiteral("settingsWhyToggle"));
    m_toggle->setAccessibleName(label);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setFocusPolicy(Qt::StrongFocus);
    auto* row = BareBox::rowOf(m_toggle, Spacing::s);
    m_chevron =
        new SymbolView(QStringLiteral("chevron.right"), kChevronPoints, Role::TextFaint, m_toggle);
    // A fixed width keeps the label from shifting when the chevron changes direction.
    m_chevron->setFixedWidth(kChevronWidth);
    // Mouse events pass through the chevron, and the text below, to the button; otherwise the
    // children would sit between the pointer and the toggle.
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    auto* text =
        new ThemedLabel(label, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                        Role::TextDim, m_toggle);
    text->setWordWrap(true);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text, 1);
    column->addWidget(m_toggle);
    auto* indent = new QHBoxLayout;
    indent->setContentsMargins(Spacing::xl, 0, 0, 0);
    content->setParent(this);
    indent->addWidget(content);
    column->addLayout(indent);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        m_open = !m_open;
        apply();
    });
    apply();
}

void SettingsWhy::apply() {
    m_chevron->setName(m_open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    // Describes what a click will do, not the present state: "Collapse" while open.
    m_toggle->setAccessibleDescription(m_open ? QStringLiteral("Collapse")
                                              : QStringLiteral("Expand"));
    m_content->setVisible(m_open);
}

}  // namespace varnu
