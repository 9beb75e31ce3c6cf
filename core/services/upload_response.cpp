/*
 * Turns the body of an upload answer into optional fields. The strict parser must first yield an
 * object, then each known key is read on its own: a missing or null key leaves its field empty,
 * while a wrong type rejects the whole answer.
 */
#include "services/upload_response.h"

#include "json/strict_json.h"

namespace corvane::upload_service {
namespace {

// Reads an optional key into `out`; false when it is present with a value of the wrong type.
bool read_text(const Json& object, const char* key, std::optional<std::string>& out) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) return false;
    out = found->get<std::string>();
    return true;
}

bool read_count(const Json& object, const char* key, std::optional<std::uint64_t>& out) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    // A present value that does not convert leaves `out` empty, which here means a wrong type and
    // not an absent key.
    out = as_unsigned_integer(*found);
    return out.has_value();
}

}  // namespace

std::optional<BackendUploadResponse> parse_upload_response(std::string_view body) {
    const std::optional<Json> json = parse_strict_json(body);
    if (!json || !json->is_object()) return std::nullopt;
    BackendUploadResponse response;
    // The chain stops at the first bad key, and fields filled before it are discarded.
    if (!read_text(*json, "file_id", response.file_id) ||
        !read_text(*json, "original_name", response.original_name) ||
        !read_count(*json, "size_bytes", response.size_bytes) ||
        !read_text(*json, "node_key", response.node_key)) {
        return std::nullopt;
    }
    return response;
}

}  // namespace corvane::upload_service
