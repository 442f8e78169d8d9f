#include "platform/FontCacheWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace varnu {

namespace {

// Listing the families makes fontconfig parse its configuration and map every font cache: what
// Qt's font database asks of it first.
void loadFontCaches() {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* families = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (pattern && families) {
        if (FcFontSet* set = FcFontList(nullptr, pattern, families))
            FcFontSetDestroy(set);
    }
    if (families)
        FcObjectSetDestroy(families);
    if (pattern)
        FcPatternDestroy(pattern);
}

}  // namespace

FontCacheWarmUp::FontCacheWarmUp() {
    try {
        m_thread = std::thread(loadFontCaches);
    } catch (const std::system_error&) {
        // No thread to spare: Qt loads the caches itself when it first needs them.
    }
}

FontCacheWarmUp::~FontCacheWarmUp() {
    wait();
}

void FontCacheWarmUp::wait() {
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace varnu
