#pragma once

#include "app/app_context.h"
#include "services/http/proxy_choice.h"

namespace corvane {

// Every request of the process from now on goes out as `choice` says.
void use_proxy_choice(AppContext& context, const ProxyChoice& choice);

// The kept choice, which every account shares, becomes the one every request
// follows. Called at start, before a stored session is restored through it.
void use_kept_proxy_choice(AppContext& context);

}  // namespace corvane
