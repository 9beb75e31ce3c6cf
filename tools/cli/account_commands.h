#pragma once

#include <expected>
#include <optional>
#include <string>

#include "core_calls.h"

namespace corvane::cli {

// Each returns the exit status. Messages for the user go to standard output,
// failures to standard error.
int run_status(CoreCalls& core);
int run_graphs(CoreCalls& core);
int run_sign_in(CoreCalls& core, std::optional<std::string> email);
int run_sign_out(CoreCalls& core);

// The account the kept sign-in restores (check_session), or the status to
// exit with, its reason already told on standard error.
std::expected<Json, int> restored_account(CoreCalls& core);

// A failure of the core told on standard error; the status it ends with.
int report_failure(const AppError& error);

}  // namespace corvane::cli
