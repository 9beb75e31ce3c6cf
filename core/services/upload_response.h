#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::upload_service {

// The body of a successful upload answer. Every key may be missing or null.
struct BackendUploadResponse {
    std::optional<std::string> file_id;
    std::optional<std::string> original_name;
    std::optional<std::uint64_t> size_bytes;
    std::optional<std::string> node_key;

    bool operator==(const BackendUploadResponse&) const = default;
};

// Nothing unless the body is one JSON object, with no key given twice anywhere
// and each known key of its own type; unknown keys are ignored.
std::optional<BackendUploadResponse> parse_upload_response(std::string_view body);

}  // namespace corvane::upload_service
