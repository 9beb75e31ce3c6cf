#pragma once

#include "app/app_context.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"

namespace corvane::testing {

// Everything a command is given, made of fakes: a fresh state, a front end
// that records events, the worker pool and credentials in memory.
struct FakeCommandContext {
    SharedState state{AppState{}};
    FakeAppHandle app;
    Runtime runtime;
    MemoryCredentialStore credentials;
    AppContext context{state, app, runtime, credentials};
};

}  // namespace corvane::testing
