// Feeds arbitrary text to the strict upload answer decoder. Whatever it
// accepts, written out again with each missing field left out, must decode to
// the same answer; so must the same written with those fields as null.

#include <cstdint>
#include <string_view>

#include "decoder_finding.h"
#include "json/json.h"
#include "services/upload_response.h"

namespace {

using corvane::upload_service::BackendUploadResponse;

corvane::Json as_backend_answer(const BackendUploadResponse& response, bool missing_as_null) {
    corvane::Json answer = corvane::Json::object();
    const auto put = [&](const char* key, const auto& field) {
        if (field) {
            answer[key] = *field;
        } else if (missing_as_null) {
            answer[key] = nullptr;
        }
    };
    put("file_id", response.file_id);
    put("original_name", response.original_name);
    put("size_bytes", response.size_bytes);
    put("node_key", response.node_key);
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using corvane::upload_service::parse_upload_response;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto decoded = parse_upload_response(body);
    if (!decoded) return 0;
    for (bool missing_as_null : {false, true}) {
        const auto again = parse_upload_response(corvane::dump_json(as_backend_answer(*decoded, missing_as_null)));
        if (again != decoded) broken(missing_as_null ? "no round trip with nulls" : "no round trip", size);
    }
    return 0;
}
