#include "devserver/Routes.h"

namespace varnu::dev {

void registerAllRoutes(DevServer& server) {
    registerHealthRoutes(server);
    registerFileRoutes(server);
    registerAttachRoutes(server);
}

}  // namespace varnu::dev
