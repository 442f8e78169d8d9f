#include "features/new_workspace/CLIArgsParser.h"

#include <QTextBoundaryFinder>

namespace varnu {

namespace {

// A character that separates arguments: every code point of it is white space (a carriage
// return and line feed pair counts as one such character).
bool isSeparator(QStringView character) {
    if (character.isEmpty())
        return false;
    for (char32_t c : character.toUcs4())
        if (!QChar::isSpace(c))
            return false;
    return true;
}

}  // namespace

CLIParse parseCLIArgs(const QString& text) {
    CLIParse out;
    QString current;
    bool inQuotes = false;
    bool pending = false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end <= start)
            end = text.size();
        const QStringView character = QStringView(text).mid(start, end - start);
        start = end;
        if (character == u"\"") {
            inQuotes = !inQuotes;
            pending = true;
        } else if (!inQuotes && isSeparator(character)) {
            if (pending)
                out.args << std::exchange(current, QString());
            pending = false;
        } else {
            current += character;
            pending = true;
        }
    }
    if (inQuotes) {
        // An empty "" before the unclosed quote still gives no argument.
        out.args.removeAll(QString());
        out.error = QStringLiteral("The CLI options have an unclosed \". Close it, or remove it.");
        return out;
    }
    if (pending)
        out.args << current;
    if (out.args.contains(QString())) {
        out.args.removeAll(QString());
        out.error = QStringLiteral(
            "The CLI options contain an empty \"\". Put something between the quotes, or remove "
            "them.");
    }
    return out;
}

}  // namespace varnu
