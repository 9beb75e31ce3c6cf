/*
 * Hands over the queued file paths and empties the queue in one step under the state's lock, so
 * none is delivered twice.
 */
#include "commands/opened_files.h"

#include "log/log.h"

namespace corvane::commands {

Result<std::vector<std::string>> drain_opened_files(AppContext& context) {
    return context.state.with([](AppState& state) {
        std::vector<std::string> drained = std::exchange(state.pending_opened_files, {});
        log::info("opened_files_drained", {{"count", drained.size()}});
        return drained;
    });
}

}  // namespace corvane::commands
