#include "design/ui/PlainToolTip.h"

#include <QTextDocument>

namespace varnu {

QString PlainToolTip::of(const QString& text) {
    // The tooltip label takes the same test to choose rich text, so text that passes it
    // is already shown as written and keeps the plain label's look. Escaped, blanks stay
    // blanks (non-breaking) and line breaks stay line breaks.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

}  // namespace varnu
