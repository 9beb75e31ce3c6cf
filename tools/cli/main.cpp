// corvane: the commands, the core with no window for people at a terminal and
// for scripts, and the door to the window for everything else.
//
//   corvane upload [--graph NAME|ID] [--send-anyway] [--json] PATH...
//   corvane sign-in [--email ADDRESS] | sign-out | graphs | status
//   corvane [OPTION]... [FILE|URL]...   (the window: corvane-window)
//
// This program links no Qt, web engine or display library, so a command
// starts at once and runs where there is no display, over SSH for one.
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "account_commands.h"
#include "app/application.h"
#include "cli_app_handle.h"
#include "command_line.h"
#include "core_calls.h"
#include "exit_status.h"
#include "interrupt_watch.h"
#include "log/file_logging.h"
#include "services/keychain/platform_credential_store.h"
#include "services/keychain/security_tool_store.h"
#include "upload_command.h"
#include "window_handover.h"

namespace {

using namespace corvane;
using namespace corvane::cli;

int run_command(const Invocation& invocation, CoreCalls& core, InterruptWatch& interrupts) {
    switch (invocation.command) {
        case CommandWord::Upload: return run_upload(core, interrupts, invocation.upload);
        case CommandWord::SignIn: return run_sign_in(core, invocation.email);
        case CommandWord::SignOut: return run_sign_out(core);
        case CommandWord::Graphs: return run_graphs(core);
        case CommandWord::Status: return run_status(core);
    }
    return kUsageError;
}

std::unique_ptr<CredentialStore> credential_store_for(const Invocation& invocation) {
    if (invocation.security_tool) return std::make_unique<SecurityToolStore>(*invocation.security_tool);
    return make_platform_credential_store();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const std::optional<CommandWord> command = arguments.empty() ? std::nullopt : command_word(arguments[0]);
    if (!command) return hand_over_to_window(argv);
    const Invocation invocation = read_command_arguments(*command, std::span(arguments).subspan(1));
    switch (invocation.action) {
        case Invocation::Action::Run: break;
        case Invocation::Action::ShowHelp: std::fputs(help_text().c_str(), stdout); return kSucceeded;
        case Invocation::Action::ShowVersion: std::fputs(version_text().c_str(), stdout); return kSucceeded;
        case Invocation::Action::Refuse:
            std::fputs(usage_error_text(invocation.problem).c_str(), stderr);
            return kUsageError;
    }

    if (auto started = log::start_file_logging(log::log_directory()); !started) {
        std::fprintf(stderr, "corvane: %s\n", started.error().c_str());
        return kFailed;
    }
    const std::unique_ptr<CredentialStore> credentials = credential_store_for(invocation);
    Mailbox mailbox;
    InterruptWatch interrupts(mailbox);
    CliAppHandle handle(mailbox);
    int status = kSucceeded;
    {
        // No folder is watched: the command sends what it was given and ends.
        Application application(handle, *credentials, make_default_state(), std::nullopt);
        CoreCalls core(application.dispatcher(), mailbox);
        status = run_command(invocation, core, interrupts);
        application.finish();
    }
    log::flush_file_logging();
    return status;
}
