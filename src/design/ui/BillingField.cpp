#include "design/ui/BillingField.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "design/BillingFormat.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingLabelRow.h"
#include "design/ui/BillingProse.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kStackSpacing = 6;
constexpr qreal kTextSize = 13;
constexpr int kFieldPadX = 12;
constexpr int kFieldHeight = 30;
constexpr qreal kBoxRadius = 6;
}  // namespace

// The rounded box behind the one-line field.
class BillingInputBox : public QWidget {
public:
    explicit BillingInputBox(BillingField* field) : QWidget(field), m_field(field) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        Shapes::fill(p, rect(), kBoxRadius, pal.bgQuiet);
        Shapes::strokeInside(p, rect(), kBoxRadius, pal.color(m_field->borderRole()));
    }

private:
    BillingField* m_field;
};

BillingField::BillingField(const QString& label, const QString& placeholder,
                           std::optional<int> limit, std::optional<QString> hint, QWidget* parent)
    : QWidget(parent), m_limit(limit) {
    setObjectName(QStringLiteral("billingField"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kStackSpacing);
    m_labelRow = new BillingLabelRow(label, limit, this);
    stack->addWidget(m_labelRow);

    m_box = new BillingInputBox(this);
    m_box->setFixedHeight(kFieldHeight);
    auto* boxRow = new QHBoxLayout(m_box);
    boxRow->setContentsMargins(kFieldPadX, 0, kFieldPadX, 0);
    m_edit = new QLineEdit(m_box);
    m_edit->setObjectName(QStringLiteral("billingFieldEdit"));
    m_edit->setAccessibleName(label);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFont(VarnuFont::font(VarnuFont::Face::Regular, kTextSize));
    m_edit->installEventFilter(this);
    boxRow->addWidget(m_edit);
    stack->addWidget(m_box);

    if (hint) {
        auto* aside = new BillingAside(*hint, this);
        aside->setObjectName(QStringLiteral("billingFieldHint"));
        stack->addWidget(aside);
    }
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_labelRow->setText(text);
        m_box->update();
        Q_EMIT textChanged(text);
    });
    applyColours();
    followTheme(this, [this] {
        applyColours();
        m_box->update();
    });
}

QString BillingField::text() const {
    return m_edit->text();
}

void BillingField::setText(const QString& text) {
    if (text != m_edit->text())
        m_edit->setText(text);
}

void BillingField::setPlaceholder(const QString& placeholder) {
    m_edit->setPlaceholderText(placeholder);
}

Role BillingField::borderRole() const {
    return BillingInput::borderRole(BillingInput::isOver(text(), m_limit), m_focused);
}

void BillingField::applyColours() {
    colourTextInput(m_edit);
}

bool BillingField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_focused = event->type() == QEvent::FocusIn;
        m_box->update();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace varnu
