#include "commands/graphs.h"

#include "commands/not_available.h"

namespace corvane::commands {

Result<std::vector<Graph>> list_graphs(AppContext&) { return std::unexpected(not_available_yet("list_graphs")); }

Result<std::optional<Graph>> get_active_graph(AppContext&) {
    return std::unexpected(not_available_yet("get_active_graph"));
}

Result<void> set_active_graph(AppContext&, std::string) {
    return std::unexpected(not_available_yet("set_active_graph"));
}

}  // namespace corvane::commands
