#pragma once

#include "app/app_context.h"
#include "services/http/proxy_choice.h"

namespace corvane {

// Every request of the process from now on goes out as `choice` says.
void use_proxy_choice(AppContext& context, const ProxyChoice& choice);

// The signed-in account's proxy choice, read from its settings, becomes the
// one every request follows. Called after a sign-in or restore; a sign-out
// leaves the last choice in place, as the next sign-in needs the same way
// out of the same network.
void use_signed_in_account_proxy(AppContext& context);

}  // namespace corvane
