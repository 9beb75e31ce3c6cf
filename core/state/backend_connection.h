#pragma once

#include <memory>
#include <string>

#include "state/shared_state.h"

namespace corvane {

// What a request to the backend needs from the state, copied out so that no
// lock is held while it is used.
struct BackendConnection {
    std::shared_ptr<const HttpClient> http;
    std::string api_base_url;
};

inline BackendConnection backend_connection_of(const AppState& state) {
    return BackendConnection{state.http_client, state.api_base_url};
}

}  // namespace corvane
