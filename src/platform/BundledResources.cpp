#include "platform/BundledResources.h"

#include <QtGlobal>
#include <mutex>

// Q_INIT_RESOURCE must be expanded outside any namespace.
static void initVarnuResources() {
    Q_INIT_RESOURCE(varnu);
}

namespace varnu {

void ensureBundledResources() {
    static std::once_flag once;
    std::call_once(once, initVarnuResources);
}

}  // namespace varnu
