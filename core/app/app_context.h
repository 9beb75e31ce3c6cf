#pragma once

#include "app/app_handle.h"
#include "app/runtime.h"
#include "services/keychain/credential_store.h"
#include "state/shared_state.h"

namespace corvane {

class FolderWatching;

// Everything a command or a handler reaches through the running application.
struct AppContext {
    SharedState& state;
    AppHandle& app;
    Runtime& runtime;
    const CredentialStore& credentials;
    // The signed-in account's watched folders; none where a front end (or a
    // test) runs without watching.
    FolderWatching* watching = nullptr;
};

}  // namespace corvane
