#pragma once

#include "app/app_handle.h"
#include "app/runtime.h"
#include "state/shared_state.h"

namespace corvane {

// Everything a command or a handler reaches through the running application.
struct AppContext {
    SharedState& state;
    AppHandle& app;
    Runtime& runtime;
};

}  // namespace corvane
