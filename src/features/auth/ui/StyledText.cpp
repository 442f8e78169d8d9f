/*
 * Lays out and paints a list of coloured text runs through a single QTextDocument. New runs, a new
 * base role and the theme callback all end in rebuild(), which refills the document and asks for
 * fresh geometry and a repaint. The size queries are const but still change the document's text
 * width, so the width is shared scratch state and painting sets it again first.
 */
#include "features/auth/ui/StyledText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QTextCursor>
#include <QTextOption>
#include <cmath>

#include "design/Theme.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kPreferredWidth = 380;
}  // namespace

StyledText::StyledText(QFont font, Role baseRole, QWidget* parent)
    : QWidget(parent), m_font(std::move(font)), m_baseRole(baseRole) {
    m_doc.setDocumentMargin(0);
    m_doc.setDefaultFont(m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_doc.setDefaultTextOption(option);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    followTheme(this, [this] { rebuild(); });
}

void StyledText::setRuns(QList<Run> runs) {
    m_runs = std::move(runs);
    rebuild();
    setAccessibleName(plainText());
}

void StyledText::setBaseRole(Role role) {
    if (m_baseRole == role)
        return;
    m_baseRole = role;
    rebuild();
}

QString StyledText::plainText() const {
    QString all;
    for (const auto& run : m_runs)
        all += run.text;
    return all;
}

void StyledText::rebuild() {
    const Palette& pal = Theme::current().palette();
    // Colours are stored in the character formats, so a palette or role change needs the text
    // inserted again.
    m_doc.clear();
    QTextCursor cursor(&m_doc);
    for (const auto& run : m_runs) {
        QTextCharFormat format;
        format.setFont(m_font);
        format.setForeground(pal.color(run.role.value_or(m_baseRole)));
        cursor.insertText(run.text, format);
    }
    updateGeometry();
    update();
}

// Rounds up so that a fractional height does not clip the last line.
int StyledText::heightForWidth(int width) const {
    m_doc.setTextWidth(width);
    return int(std::ceil(m_doc.size().height()));
}

QSize StyledText::sizeHint() const {
    // -1 lifts the wrap width, so idealWidth() measures unwrapped text: 200 stays 200, while 900
    // is capped at 380 and wraps.
    m_doc.setTextWidth(-1);
    const int natural = int(std::ceil(m_doc.idealWidth()));
    const int width = std::min(natural, kPreferredWidth);
    return {width, heightForWidth(width)};
}

QSize StyledText::minimumSizeHint() const {
    return {0, QFontMetrics(m_font).height()};
}

void StyledText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_doc.setTextWidth(width());
}

void StyledText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_doc.setTextWidth(width());
    QAbstractTextDocumentLayout::PaintContext context;
    m_doc.documentLayout()->draw(&p, context);
}

}  // namespace varnu
