/*
 * Answers GET health with a constant ok, reading neither the request nor any state.
 */
#include <QJsonObject>

#include "devserver/DevServer.h"
#include "devserver/Routes.h"

namespace varnu::dev {

void registerHealthRoutes(DevServer& server) {
    server.route("GET", "health", [](const Request&) {
        return Response::json(QJsonObject{{"ok", true}});
    });
}

}  // namespace varnu::dev
