/*
 * Takes an uploaded file through a fixed row of checks: forced failure, token, graph, form, size,
 * then the stall, and only after these does it reach the store. The first check that fails writes
 * the answer and ends the request, so a refused upload leaves no record.
 */
#include "log/log.h"
#include "multipart_upload.h"
#include "routes/replies.h"
#include "routes/server_context.h"

namespace corvane::devserver {
namespace {

// Without X-Graph-Id the client means no particular graph; it reports such
// uploads under "default", and so does the listing of what arrived.
constexpr const char* kNoGraph = "default";

void handle_upload(const httplib::Request& request, httplib::Response& response, ServerContext& context) {
    // A gateway in front of the backend fails requests before anyone checks the token.
    if (const auto forced = context.faults.take_forced_upload_status()) {
        log::info("upload_forced_status", {{"status", *forced}});
        // Retry-After goes only with 429, telling the client to wait one second.
        if (*forced == 429) response.set_header("Retry-After", "1");
        return reply_detail(response, *forced, "Forced failure (--fail-uploads)");
    }
    const Account* account = authorise(request, response, context, RouteFamily::Uploads);
    if (!account) return;

    std::string graph = kNoGraph;
    if (request.has_header("X-Graph-Id")) {
        graph = request.get_header_value("X-Graph-Id");
        // An X-Graph-Id header that is present must name a listed graph; even "default" sent
        // explicitly is refused, as it is not in the table.
        if (!is_demo_graph(graph)) return reply_detail(response, 400, "Unknown graph");
    }
    const auto file = file_from_upload_form(request);
    if (!file) return reply_detail(response, 400, file.error());
    // The limit itself is allowed: with 1000 set, 1000 bytes pass and 1001 get 413. Only the
    // file's content counts, not the form around it.
    if (context.options.max_upload_bytes && file->content.size() > *context.options.max_upload_bytes) {
        return reply_detail(response, 413, "File too large");
    }

    // The stall sits before the store, so a request cut short by a stopping server writes nothing
    // to disk.
    if (!context.faults.stall_upload()) return reply_detail(response, 503, "Server stopping");
    const auto stored = context.uploads.store(account->email, graph, *file);
    if (!stored) {
        // The reason holds a local path, so it goes to the log and the client gets a general text.
        log::warn("upload_not_stored", {{"reason", stored.error()}});
        return reply_detail(response, 500, "Could not store the file");
    }
    log::info("upload_stored",
              {{"graph", graph}, {"size_bytes", stored->size}, {"file_id", stored->file_id}});
    reply_json(response, 201,
               Json{{"file_id", stored->file_id},
                    {"original_name", stored->name},
                    {"size_bytes", stored->size},
                    {"node_key", stored->node_key}});
}

}  // namespace

void add_upload_routes(httplib::Server& server, ServerContext& context) {
    // One handler is copied into both registrations, so the two paths behave the same.
    const auto handler =
        behind_chaos(context, [&context](const httplib::Request& request, httplib::Response& response) {
            handle_upload(request, response, context);
        });
    if (context.options.versioned_routes) server.Post("/api/v1/files/upload", handler);
    server.Post("/api/files/upload", handler);
}

}  // namespace corvane::devserver
