// Names from the control plane sorted in a locale: any texts, lone surrogates and zero units
// included, give keys whose order is a permutation of the texts, sorted by the keys' bytes,
// equal keys in the order the texts came.

#include <QStringList>
#include <algorithm>

#include "common/FuzzCheck.h"
#include "platform/CollationKeys.h"

using namespace varnu;

namespace {

void check(const QStringList& texts, const QLocale& locale, Qt::CaseSensitivity cs) {
    CollationKeys keys(locale, cs);
    for (const QString& t : texts)
        keys.append(t);
    FUZZ_CHECK(keys.size() == texts.size());
    const std::vector<quint32> order = keys.order();
    FUZZ_CHECK(qsizetype(order.size()) == texts.size());
    std::vector<bool> seen(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        FUZZ_CHECK(order[i] < quint32(texts.size()) && !seen[std::size_t(order[i])]);
        seen[std::size_t(order[i])] = true;
        if (i == 0)
            continue;
        const QByteArrayView before = keys.key(order[i - 1]);
        const QByteArrayView here = keys.key(order[i]);
        const auto c = std::lexicographical_compare_three_way(
            before.begin(), before.end(), here.begin(), here.end(),
            [](char x, char y) { return uchar(x) <=> uchar(y); });
        FUZZ_CHECK(c < 0 || (c == 0 && order[i - 1] < order[i]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Texts are separated by newlines; many copies make the sort deal rather than compare.
    const QStringList texts = fuzz::units(data, size).split(QLatin1Char('\n'));
    QStringList many;
    for (int i = 0; i < 8; ++i)
        many += texts;
    static const QLocale kLocales[] = {QLocale(QLocale::C), QLocale(QStringLiteral("en_US")),
                                       QLocale(QStringLiteral("sv_SE"))};
    for (const QLocale& locale : kLocales) {
        check(many, locale, Qt::CaseInsensitive);
        check(texts, locale, Qt::CaseSensitive);
    }
    return 0;
}
