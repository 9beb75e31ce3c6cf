#pragma once

#include "errors/app_error.h"

namespace corvane {

// How the desktop starts the app when the user logs in: an XDG autostart
// entry on Linux, a login item on macOS. The app is started hidden, in the
// tray.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    // Turning it on again rewrites it, so that it names the program as it
    // is now; turning off what is not there succeeds.
    virtual Result<void> set_enabled(bool enabled) const = 0;
};

}  // namespace corvane
