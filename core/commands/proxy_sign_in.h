#pragma once

#include <string>

#include "app/app_context.h"

namespace corvane::commands {

// Keeps the user name and password a proxy asked for (a ProxyAuth error names
// it as "host:port") in the credential store, and gives them to that proxy
// from the next request on. A proxy that is not "host:port" or an empty user
// name is a Validation error naming the argument.
Result<void> set_proxy_credentials(AppContext& context, std::string proxy, std::string username, std::string password);

}  // namespace corvane::commands
