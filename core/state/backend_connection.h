#pragma once

#include <memory>
#include <string>

#include "config/build_config.h"
#include "services/auth_service.h"
#include "state/shared_state.h"

namespace corvane {

// What a request to the backend needs from the state, copied out so that no
// lock is held while it is used.
struct BackendConnection {
    std::shared_ptr<const HttpClient> http;
    std::string api_base_url;
    std::string auth_base_url;

    // Valid while this connection lives.
    auth_service::AuthServiceEndpoint auth_service() const { return {auth_base_url, config::kAuthAnonKey}; }
};

inline BackendConnection backend_connection_of(const AppState& state) {
    return BackendConnection{state.http_client, state.api_base_url, state.auth_base_url};
}

}  // namespace corvane
