/*
 * Sets pieces of text and links side by side as one sentence, and builds the legal line that way.
 * Each piece is a widget of its own in a single row, so the sentence does not wrap between pieces.
 * The joined text becomes the accessible name of the whole line.
 */
#include "features/auth/ui/AuthLegalLine.h"

#include <QHBoxLayout>
#include <QUrl>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/ThemedLabel.h"
#include "features/auth/AuthLegal.h"
#include "features/auth/ui/AuthButtons.h"

namespace varnu {

QWidget* makeLinkedLine(const QList<std::pair<QString, QUrl>>& pieces, QFont font,
                        QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* layout = BareBox::rowOf(line, 0);
    QString all;
    for (const auto& [text, url] : pieces) {
        all += text;
        // The URL alone decides the kind of piece: a link whose address is empty turns into plain
        // dim text.
        if (url.isEmpty())
            layout->addWidget(new ThemedLabel(text, font, Role::TextDim, line), 0,
                              Qt::AlignVCenter);
        else
            layout->addWidget(new AuthLink(text, url, font, true, line), 0, Qt::AlignVCenter);
    }
    // Takes the spare width, so the pieces stay together at the start of the row instead of
    // spreading apart.
    layout->addStretch();
    line->setAccessibleName(all);
    return line;
}

AuthLegalLine::AuthLegalLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("legalLine"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, Spacing::m, 0, 0);
    // The row adds no spacing, so the blanks between words must be part of the pieces: without the
    // one after "our", the line would read "ourterms".
    layout->addWidget(makeLinkedLine({{QStringLiteral("By continuing you agree to our "), {}},
                                      {QStringLiteral("terms"), AuthLegal::terms()},
                                      {QStringLiteral(" and "), {}},
                                      {QStringLiteral("privacy policy"), AuthLegal::privacy()},
                                      {QStringLiteral("."), {}}},
                                     VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                                     this));
}

}  // namespace varnu
