/*
 * Turns upload results and status events into the JSON the page receives. An unset node_key or
 * message still appears, as null, while an unset already_in leaves no key at all.
 */
#include "models/upload.h"

namespace corvane {

void to_json(Json& json, const UploadResult& result) {
    json = Json::object();
    json["file_id"] = result.file_id;
    json["filename"] = result.filename;
    json["size_bytes"] = result.size_bytes;
    json["status"] = result.status;
    json["graph_id"] = result.graph_id;
    json["node_key"] = result.node_key ? Json(*result.node_key) : Json(nullptr);
    if (result.already_in) {
        // These nested keys are camelCase, unlike the snake_case ones around them, so readers must
        // match both styles.
        json["alreadyIn"] = Json{{"graphId", result.already_in->graph_id},
                                 {"graphName", result.already_in->graph_name},
                                 {"sentAt", result.already_in->sent_at}};
    }
}

void to_json(Json& json, const UploadStatusEvent& event) {
    json = Json::object();
    json["kind"] = event.kind;
    json["filename"] = event.filename;
    json["message"] = event.message ? Json(*event.message) : Json(nullptr);
}

}  // namespace corvane
