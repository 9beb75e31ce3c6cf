// Feeds arbitrary text to the strict graph list decoder. Whatever it accepts,
// written out again in the backend's wrapped form and as a bare array, must
// decode to the same graphs in the same order.

#include <cstdint>
#include <string_view>

#include "decoder_finding.h"
#include "json/json.h"
#include "services/graph_list_payload.h"

namespace {

corvane::Json as_backend_list(const std::vector<corvane::Graph>& graphs) {
    corvane::Json items = corvane::Json::array();
    for (const corvane::Graph& graph : graphs) {
        corvane::Json item = {{"id", graph.id}, {"name", graph.label}, {"is_default", graph.is_default}};
        if (graph.node_count) item["node_count"] = *graph.node_count;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using corvane::graph_service::decode_graph_list;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto decoded = decode_graph_list(body);
    if (!decoded) return 0;
    const corvane::Json items = as_backend_list(*decoded);
    if (decode_graph_list(corvane::dump_json(items)) != decoded) broken("no round trip as an array", size);
    if (decode_graph_list(corvane::dump_json({{"items", items}})) != decoded) broken("no round trip wrapped", size);
    return 0;
}
