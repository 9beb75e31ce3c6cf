/*
 * Looks the page's text up in a fixed table and hands the matching enum value to the app; other
 * text ends in an error without the app being called.
 */
#include "commands/upload_batch_state.h"

#include <array>
#include <utility>

namespace corvane::commands {

Result<void> report_batch_state(AppContext& context, std::string state) {
    static constexpr std::array kStates = {
        std::pair{"idle", UploadBatchState::Idle},
        std::pair{"running", UploadBatchState::Running},
        std::pair{"paused", UploadBatchState::Paused},
    };
    for (const auto& [name, value] : kStates) {
        // The match is exact: "Paused" is refused.
        if (state != name) continue;
        context.app.upload_batch_changed(value);
        return {};
    }
    return std::unexpected(AppError::validation("Unknown batch state.", "state"));
}

}  // namespace corvane::commands
