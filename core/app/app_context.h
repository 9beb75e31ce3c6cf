#pragma once

#include "app/app_handle.h"
#include "app/runtime.h"
#include "services/keychain/credential_store.h"
#include "state/shared_state.h"

namespace corvane {

// Everything a command or a handler reaches through the running application.
struct AppContext {
    SharedState& state;
    AppHandle& app;
    Runtime& runtime;
    const CredentialStore& credentials;
};

}  // namespace corvane
