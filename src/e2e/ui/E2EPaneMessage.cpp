/*
 * Fills a centred column of icon, title, detail and button from a block. show() takes the texts
 * from E2ETrustPresentation and keeps only the block's action, which the button's click handler
 * reads later to choose a callback. Resizing works apart from this and changes just the column's
 * side margins.
 */
#include "e2e/ui/E2EPaneMessage.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/SymbolView.h"
#include "design/ui/ThemedLabel.h"
#include "e2e/E2ETrustPresentation.h"

namespace varnu {
namespace {
constexpr int kTextMaxWidth = 420;
constexpr qreal kIconPoints = 22;
}  // namespace

E2EPaneMessage::E2EPaneMessage(std::function<void()> onVerify, std::function<void()> onReconnect,
                               QWidget* parent)
    : QWidget(parent), m_onVerify(std::move(onVerify)), m_onReconnect(std::move(onReconnect)) {
    setObjectName(QStringLiteral("e2ePaneMessage"));
    // The texts take the column's whole width, centred in it, and the column narrows to
    // kTextMaxWidth by its side margins (resizeEvent): a wrapped label placed with an
    // alignment is sized by its one-line hint and loses every line past the first.
    auto* column = new QVBoxLayout(this);
    m_column = column;
    column->setSpacing(Spacing::m);
    // This stretch and its equal at the end of the column share the spare height, which keeps the
    // content vertically centred.
    column->addStretch(1);
    m_icon = new SymbolView(QStringLiteral("lock.slash"), kIconPoints, Role::TextDim, this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::headline),
                              Role::Text, this);
    m_title->setObjectName(QStringLiteral("e2ePaneTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_detail = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                               Role::TextDim, this);
    m_detail->setObjectName(QStringLiteral("e2ePaneDetail"));
    m_detail->setAlignment(Qt::AlignHCenter);
    m_detail->setWordWrap(true);
    column->addWidget(m_detail);
    column->addSpacing(Spacing::xs);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("e2ePaneButton"));
    m_button->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Until the first show() the action is none, and a click then calls neither callback; an empty
    // callback is skipped as well.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_action == E2EBlock::Action::verifyFingerprint && m_onVerify)
            m_onVerify();
        else if (m_action == E2EBlock::Action::reconnect && m_onReconnect)
            m_onReconnect();
    });
}

// Takes the place of QWidget::show() for callers holding this type, and does not make the pane
// itself visible: whoever owns the pane has to do that.
void E2EPaneMessage::show(const E2EBlock& block) {
    const E2ETrustPresentation::PaneMessage m = E2ETrustPresentation::paneMessage(block);
    m_action = block.action();
    m_icon->setName(m.symbol);
    m_title->setText(m.title);
    m_detail->setText(m.detail);
    // An empty explanation is hidden rather than left blank, so the layout reserves no row for it.
    m_detail->setVisible(!m.detail.isEmpty());
    m_button->setVisible(m.button.has_value());
    m_button->setText(m.button.value_or(QString()));
    setAccessibleName(m.title);
}

void E2EPaneMessage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At width 1000 each side gets (1000 - 420) / 2 = 290, leaving 420 for the text. At width 400
    // the formula gives -10, so Spacing::xl takes over and narrow panes keep a positive margin.
    const int side = std::max(Spacing::xl, (width() - kTextMaxWidth) / 2);
    m_column->setContentsMargins(side, 0, side, 0);
}

QString E2EPaneMessage::title() const {
    return m_title->text();
}

QString E2EPaneMessage::detail() const {
    return m_detail->text();
}

QString E2EPaneMessage::symbol() const {
    return m_icon->name();
}

}  // namespace varnu
