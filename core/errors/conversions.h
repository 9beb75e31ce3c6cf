#pragma once

#include <curl/curl.h>

#include <string_view>
#include <system_error>

#include "errors/app_error.h"

namespace corvane {

// Each outside failure kind is turned into an AppError here and nowhere else.

// Window, menu, event and tray failures of the desktop shell.
AppError from_shell_error(std::string_view shell_error_text);

// Transport failures of the HTTP client, whatever the request was.
AppError from_http_error(CURLcode code);

// Whether a transport failure means the server could not be reached at all,
// or no secure connection to it could be made, rather than a transfer that
// started and then broke.
bool is_timeout_or_connect_failure(CURLcode code);

// File-system failures; the path is left empty on purpose, as the caller's
// own path-carrying messages are reserved for validation.
AppError from_io_error(std::error_code error);

}  // namespace corvane
