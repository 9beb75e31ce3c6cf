#include "commands/watching.h"

#include "commands/auth.h"

namespace corvane::commands {

void to_json(Json& json, const WatchingAnswer& answer) {
    json = Json{{"paused", answer.paused}, {"folders", answer.folders}};
}

Result<std::vector<WatchedFile>> drain_watched_files(AppContext& context) {
    if (context.watching == nullptr) return std::vector<WatchedFile>{};
    // Taken under the state's lock, so that no sign-out or sign-in comes
    // between telling whose files they are and taking them.
    return context.state.with([&context](AppState& state) {
        return context.watching->take_ready(state.session ? std::string_view(state.session->user_id) : "");
    });
}

Result<WatchingAnswer> watched_folder_states(AppContext& context) {
    const auto account =
        context.state.with([](AppState& state) { return state.session ? state.session->user_id : std::string(); });
    if (!account) return std::unexpected(account.error());
    if (account->empty()) return std::unexpected(sign_in_again());
    if (context.watching == nullptr) return WatchingAnswer{};
    return WatchingAnswer{context.watching->summary().paused, context.watching->statuses(*account)};
}

}  // namespace corvane::commands
