/*
 * Serves the newest build's number and a short text in place of the build; the number is read from
 * DownloadsArea on each request, so a change there shows at the next one.
 */
#include "devserver/DevServer.h"
#include "devserver/DownloadsArea.h"
#include "devserver/Routes.h"

namespace varnu::dev {

void registerDownloadRoutes(DevServer& server) {
    DevServer* srv = &server;
    server.route("GET", "downloads/linux-latest.txt", [srv](const Request&) {
        const std::optional<QByteArray>& latest = srv->area<DownloadsArea>().latest;
        // Only nullopt gives the 404; an empty value is sent.
        if (!latest)
            return Response::text("not found\n", 404);
        Response response = Response::text(*latest);
        response.contentType = "text/plain; charset=utf-8";
        return response;
    });
    server.route("GET", "downloads/Varnu-x86_64.AppImage", [](const Request&) {
        return Response::text("Varnu development build: nothing to install here.\n");
    });
}

}  // namespace varnu::dev
