/*
 * Posts the core's events to the mailbox, and flushes log and output before _Exit, which runs no
 * destructors or exit handlers.
 */
#include "cli_app_handle.h"

#include <cstdio>
#include <cstdlib>

#include "log/file_logging.h"

namespace corvane::cli {

ShellResult CliAppHandle::emit(std::string_view event, const Json& payload) {
    mailbox_.post(CoreEvent{std::string(event), payload});
    return {};
}

void CliAppHandle::exit(int code) {
    log::flush_file_logging();
    std::fflush(stdout);
    std::_Exit(code);
}

}  // namespace corvane::cli
