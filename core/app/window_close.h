#pragma once

#include "app/app_context.h"

namespace corvane {

// The window's close button: the app quits, unless the signed-in account
// chose to keep it running in the tray, where the window is only hidden.
// Signed out, or with settings that cannot be read, closing quits. The
// settings are read on a worker, as reading a file may wait on the disk.
void handle_close_requested(AppContext& context);

// Whether the signed-in account keeps the app running when the window closes.
bool keeps_running_in_tray(SharedState& state);

}  // namespace corvane
