// The extra-flags parser reads what a person typed. Every text gives arguments that are
// never empty; the error names an unclosed quote exactly when the text has an odd number
// of quote characters; and without that error the arguments hold everything of the text but
// its quotes and the white space between arguments, in order.

#include "common/FuzzCheck.h"
#include "features/new_workspace/CLIArgsParser.h"
#include "platform/Graphemes.h"

using namespace varnu;

namespace {

// The text without white space and quote marks, unit by unit: what no splitting may lose.
// Not by characters: a space followed by a combining mark is one character inside a text
// but can be read as two at the start of an argument.
QString solid(const QString& text) {
    QString out;
    for (QChar c : text)
        if (c != u'"' && !c.isSpace())
            out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = (size % 2 == 1) ? fuzz::units(data + 1, size - 1)
                                         : QString::fromUtf8(fuzz::bytes(data, size));
    const CLIParse parsed = parseCLIArgs(text);
    for (const QString& arg : parsed.args)
        FUZZ_CHECK(!arg.isEmpty());

    const qsizetype quotes = graphemes(text).count(QStringLiteral("\""));
    const bool unclosed = quotes % 2 == 1;
    FUZZ_CHECK(unclosed ==
               (parsed.error && parsed.error->startsWith(QStringLiteral("The CLI options have"))));
    if (!unclosed) {
        QString kept;
        for (const QString& arg : parsed.args)
            kept += solid(arg);
        FUZZ_CHECK(kept == solid(text));
    }
    FUZZ_CHECK(parseCLIArgs(text) == parsed);
    return 0;
}
