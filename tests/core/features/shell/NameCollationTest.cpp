#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <vector>

#include "features/shell/NameCollation.h"

namespace varnu {
namespace {

// One collation fed a run of name sets, as the dashboard feeds it refresh after refresh:
// each answer must order its names exactly as the locale's collation does, whatever the
// collation remembers from the sets before.
TEST(NameCollation, EverySetIsPlacedAsTheLocaleOrdersItWhateverCameBefore) {
    const QList<QList<QString>> runs = {
        {"beta", "alpha", "gamma", "alpha"},          // a first set, a name twice
        {"beta", "alpha", "gamma", "alpha"},          // the same again
        {"beta", "alpha", "gamma", "aardvark"},       // as many names, the last one new
        {"beta", "alpha", "gamma", "alpha"},          // back, the same length again
        {"beta", "alpha", "aaaaa", "alpha"},          // one name, as long, differs mid-list
        {"gamma", "beta"},                            // a part of it (a lens, a filter)
        {"alpha", "delta", "beta"},                   // a name not seen before
        {"omega", "gamma"},                           // one seen two sets ago, one new
        {"Zeta", "zeta", "épée", "epee", "10", "9"},  // case, accents, digits
        {},                                           // nothing
        {"beta", "Zeta", "alpha", "zeta", "delta"},   // old and new mixed
    };
    const QCollator reference(QLocale::system());
    NameCollation collation;
    for (const QList<QString>& names : runs) {
        SCOPED_TRACE(names.join(QStringLiteral(",")).toStdString());
        std::vector<QStringView> views;
        for (const QString& name : names)
            views.push_back(name);
        const std::vector<qsizetype> places = collation.places(views);
        ASSERT_EQ(places.size(), std::size_t(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i) {
            for (qsizetype j = 0; j < names.size(); ++j) {
                const int expected = reference.compare(names[i], names[j]);
                const qsizetype a = places[std::size_t(i)], b = places[std::size_t(j)];
                const int got = a < b ? -1 : a > b ? 1 : 0;
                EXPECT_EQ(got, expected < 0   ? -1
                               : expected > 0 ? 1
                                              : 0)
                    << names[i].toStdString() << " against " << names[j].toStdString();
            }
        }
    }
}

// Long sets, where the tables probe past other names and the keys are dealt by their bytes:
// names repeating, in other cases, each set half new. Sorted by the locale's collation, the
// places must never go down, and two neighbours share a place exactly when the collation
// finds them equal.
TEST(NameCollation, LongSetsArePlacedAsTheLocaleOrdersThem) {
    const QCollator reference(QLocale::system());
    NameCollation collation;
    for (int set = 0; set < 3; ++set) {
        SCOPED_TRACE(set);
        QList<QString> names;
        for (int i = 0; i < 5000; ++i) {
            const int n = (i * 7919 + set * 2500) % 3000;
            names << (i % 3 ? QStringLiteral("task-%1") : QStringLiteral("Task-%1")).arg(n);
        }
        std::vector<QStringView> views(names.cbegin(), names.cend());
        const std::vector<qsizetype> places = collation.places(views);
        ASSERT_EQ(places.size(), std::size_t(names.size()));
        std::vector<qsizetype> byCollation(places.size());
        std::iota(byCollation.begin(), byCollation.end(), qsizetype(0));
        std::stable_sort(byCollation.begin(), byCollation.end(), [&](qsizetype a, qsizetype b) {
            return reference.compare(names[a], names[b]) < 0;
        });
        for (std::size_t k = 1; k < byCollation.size(); ++k) {
            const qsizetype a = byCollation[k - 1], b = byCollation[k];
            const bool equal = reference.compare(names[a], names[b]) == 0;
            EXPECT_EQ(places[std::size_t(a)] == places[std::size_t(b)], equal)
                << names[a].toStdString() << " then " << names[b].toStdString();
            EXPECT_LE(places[std::size_t(a)], places[std::size_t(b)]);
        }
    }
}

}  // namespace
}  // namespace varnu
