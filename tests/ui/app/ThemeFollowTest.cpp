// Views made before the app installs its theme (start-up builds some first) must still
// recolour when it arrives and whenever it changes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <memory>

#include "app/ui/WindowBand.h"
#include "design/Palette.h"
#include "design/ui/VarnuField.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

TEST(ThemeFollow, ViewsBuiltBeforeTheThemeTakeItsColours) {
    struct Case {
        const char* what;
        std::function<QWidget*()> make;
        // The colour the view set on itself for its text.
        std::function<QColor(QWidget*)> ink;
    };
    const Case cases[] = {
        {"window band",
         [] {
             return new WindowBand({WindowBandSpec::Kind::Update, WindowBandSpec::Rule::Warning,
                                    "Update", "A new version is ready."});
         },
         [](QWidget* w) { return w->findChild<QLabel*>()->palette().color(QPalette::WindowText); }},
        {"text field", [] { return new VarnuField; },
         [](QWidget* w) {
             return static_cast<VarnuField*>(w)->lineEdit()->palette().color(QPalette::Text);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> view(c.make());
        EXPECT_EQ(c.ink(view.get()), Palette::light().text);
        test::ScopedTheme themed(/*systemDark=*/true);
        EXPECT_EQ(c.ink(view.get()), Palette::dark().text);
        themed.appearance.setDark(false);
        EXPECT_EQ(c.ink(view.get()), Palette::light().text);
    }
}

}  // namespace
}  // namespace varnu
