#include "features/shell/FilterText.h"

namespace varnu {

QString FilterText::trimSpaces(const QString& text) {
    auto isSpace = [](QChar c) {
        return c != QChar('\n') && c != QChar('\r') && c != QChar(0x2028) && c != QChar(0x2029) &&
               c != QChar(0x0B) && c != QChar(0x0C) && c != QChar(0x85) && c.isSpace();
    };
    qsizetype start = 0, end = text.size();
    while (start < end && isSpace(text[start]))
        ++start;
    while (end > start && isSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Names, paths and branches are nearly always ASCII: those are lowered a character at a time
// as they are compared, with no lowered copy per field per row; anything else takes the full
// lowering.
bool FilterText::lowerContains(const QString& text, QStringView query) {
    const char16_t* t = QStringView(text).utf16();
    const qsizetype n = text.size();
    char16_t wide = 0;
    for (qsizetype i = 0; i < n; ++i)
        wide |= t[i];
    if (wide >= 0x80)
        return text.toLower().contains(query);
    const qsizetype m = query.size();
    if (m > n)
        return false;
    const char16_t* q = query.utf16();
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i + m <= n; ++i) {
        qsizetype j = 0;
        while (j < m && lower(t[i + j]) == q[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

}  // namespace varnu
