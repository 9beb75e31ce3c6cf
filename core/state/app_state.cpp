/*
 * Builds the state a run starts with, taking the backend address and both per-user folders from
 * one environment lookup, so that a caller can pass its own lookup. Fields not set here keep the
 * defaults of AppState.
 */
#include "state/app_state.h"

#include "config/build_config.h"
#include "state/config_directory.h"
#include "text/utf8.h"

namespace corvane {

std::string api_base_url_from(const log::EnvironmentLookup& environment) {
    std::optional<std::string> configured = environment("CORVANE_API_BASE_URL");
    if (configured && is_valid_utf8(*configured)) return *std::move(configured);
    return config::kApiBaseUrlDefault;
}

AppState make_default_state(const log::EnvironmentLookup& environment) {
    AppState state;
    state.api_base_url = api_base_url_from(environment);
    state.auth_base_url = config::kAuthBaseUrl;
    state.http_client = std::make_shared<const HttpClient>();
    state.state_directory = log::log_directory(environment);
    state.config_directory = config_directory(environment);
    return state;
}

}  // namespace corvane
