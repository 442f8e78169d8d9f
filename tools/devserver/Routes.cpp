#include "devserver/Routes.h"

namespace varnu::dev {

void registerAllRoutes(DevServer& server) {
    registerHealthRoutes(server);
}

}  // namespace varnu::dev
