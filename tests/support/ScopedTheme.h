#pragma once

#include <QSettings>

#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "platform/SystemAppearance.h"

namespace varnu::test {

// A theme of the test's own over a desktop appearance the test controls, installed with the
// bundled fonts for as long as this object lives. Declare it before the widgets it colours
// so they go first. Because the destructor takes the theme down, a failed assertion part-way
// through a test never leaves the next test reading a destroyed theme.
//
//   test::ScopedTheme themed(/*systemDark=*/false);
//   themed.appearance.setDark(true);  // the desktop turns dark: views recolour
class ScopedTheme {
public:
    // Without settings the mode is "system" and nothing is stored.
    explicit ScopedTheme(bool systemDark = false, QSettings* settings = nullptr)
        : appearance(systemDark), theme(settings, appearance) {
        static const bool fontsRegistered = (VarnuFont::registerBundledFonts(), true);
        (void)fontsRegistered;
        Theme::install(&theme);
    }
    ~ScopedTheme() { Theme::install(nullptr); }
    ScopedTheme(const ScopedTheme&) = delete;
    ScopedTheme& operator=(const ScopedTheme&) = delete;

    ManualAppearance appearance;
    Theme theme;
};

}  // namespace varnu::test
