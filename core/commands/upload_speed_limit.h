#pragma once

#include <cstdint>

#include "app/app_context.h"

namespace corvane::commands {

// The signed-in account's upload cap ("uploadLimitKBps") in bytes a second,
// 0 for none. Read as each file starts, so that a change applies from the
// next file without touching the one on the line.
std::uint64_t upload_send_cap(AppContext& context);

}  // namespace corvane::commands
