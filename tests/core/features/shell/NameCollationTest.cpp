#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>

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

}  // namespace
}  // namespace varnu
