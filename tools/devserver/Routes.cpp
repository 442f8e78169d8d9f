#include "devserver/Routes.h"

namespace varnu::dev {

void registerAllRoutes(DevServer& server) {
    registerHealthRoutes(server);
    registerFileRoutes(server);
}

}  // namespace varnu::dev
