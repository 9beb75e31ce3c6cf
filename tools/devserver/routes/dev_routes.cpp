/*
 * Serves the upload store's records as one JSON array, an empty one when nothing has arrived. The
 * route is registered directly, without the behind_chaos wrapper the other routes use.
 */
#include "routes/replies.h"
#include "routes/server_context.h"

namespace corvane::devserver {

// What arrived, for tests and people to compare with what was sent.
void add_dev_routes(httplib::Server& server, ServerContext& context) {
    server.Get("/dev/uploads", [&context](const httplib::Request&, httplib::Response& response) {
        Json list = Json::array();
        // The store hands back a copy, so its lock is not held while the JSON is built and uploads
        // can go on meanwhile.
        for (const StoredUpload& upload : context.uploads.uploads()) {
            list.push_back(Json{{"account", upload.account},
                                {"graph", upload.graph},
                                {"name", upload.name},
                                {"size", upload.size},
                                {"sha256", upload.sha256},
                                {"content_type", upload.content_type},
                                {"file_id", upload.file_id},
                                {"node_key", upload.node_key},
                                {"path", upload.path.string()}});
        }
        reply_json(response, 200, list);
    });
}

}  // namespace corvane::devserver
