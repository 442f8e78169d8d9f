/*
 * Sets an icon and a frameless QLineEdit on a painted track. The text lives in the line edit
 * alone: text() and setText() go to it, and its textChanged is passed on, so typed and
 * programmatic changes reach listeners alike. The edit holds a copy of the theme's colours, which
 * applyColours() has to renew, while the track reads the palette at each paint.
 */
#include "design/ui/VarnuSearchField.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/Well.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr qreal kIconSize = 13;
}  // namespace

VarnuSearchField::VarnuSearchField(const QString& placeholder, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("varnuSearchField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
    row->setSpacing(Spacing::m);
    m_icon = new SymbolView(QStringLiteral("magnifyingglass"), kIconSize, Role::TextFaint, this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("varnuSearchFieldEdit"));
    m_edit->setAccessibleName(placeholder);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setTextMargins(0, 0, 0, 0);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_edit, 1);
    // Focus given to the field lands in the edit, so callers need not reach for lineEdit().
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &VarnuSearchField::textChanged);
    applyColours();
    followTheme(this, [this] { applyColours(); });
}

QString VarnuSearchField::text() const {
    return m_edit->text();
}

void VarnuSearchField::setText(const QString& text) {
    // QLineEdit::setText() moves the cursor to the end and clears the undo history even for an
    // equal text, so a caller that echoes textChanged back here would otherwise disturb typing in
    // mid-word.
    if (text != m_edit->text())
        m_edit->setText(text);
}

void VarnuSearchField::applyColours() {
    const Palette& pal = currentPalette();
    // Starting from the edit's own palette keeps the roles not set here. The transparent base lets
    // the track show through.
    QPalette qp = m_edit->palette();
    qp.setColor(QPalette::Base, Qt::transparent);
    qp.setColor(QPalette::Text, pal.text);
    qp.setColor(QPalette::PlaceholderText, pal.textFaint);
    qp.setColor(QPalette::Highlight, pal.selection);
    qp.setColor(QPalette::HighlightedText, pal.text);
    m_edit->setPalette(qp);
}

void VarnuSearchField::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    Well::paint(p, rect(), Radius::field, pal);
}

}  // namespace varnu
