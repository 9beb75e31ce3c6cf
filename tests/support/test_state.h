#pragma once

#include <memory>
#include <optional>
#include <string>

#include "state/app_state.h"

namespace corvane::testing {

// A signed-out state talking to `api_base_url` with a client of its own.
inline AppState state_for_backend(std::string api_base_url, HttpLimits limits = {},
                                  std::optional<Session> session = std::nullopt) {
    AppState state;
    state.session = std::move(session);
    state.api_base_url = std::move(api_base_url);
    state.http_client = std::make_shared<const HttpClient>(limits);
    return state;
}

}  // namespace corvane::testing
