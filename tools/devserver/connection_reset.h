#pragma once

#include <httplib.h>

namespace corvane::devserver {

// Resets the connection `request` came on (a TCP RST, as a crashed server or
// a dropping middlebox gives), without a byte of answer. Whatever the server
// library writes to it afterwards goes nowhere. False when the connection
// could not be found, which leaves it as it was.
bool reset_connection(const httplib::Request& request);

}  // namespace corvane::devserver
