#pragma once

#include "errors/app_error.h"

namespace corvane::testing {

// The two network errors most transport failures come down to, word for word
// as the page shows them.
inline const AppError kUnreachable = AppError::network("Can't reach Corvane. Check your internet connection.");
inline const AppError kInterrupted = AppError::network("Upload interrupted. Check your connection and try again.");

}  // namespace corvane::testing
