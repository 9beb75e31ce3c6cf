// corvane-headless: the core with no window, driven by JSON lines on standard
// input and answering with JSON lines on standard output.
//
//   corvane-headless [--security-tool PATH] [--auth-base-url URL]
//
// --security-tool keeps credentials through the `security`-tool backend with
// the executable at PATH instead of the desktop's Secret Service.
// --auth-base-url sends the requests the backend has no route for to the
// auth service at URL instead of the built-in one, so that tests and scripts
// can exercise that fallback against a local server.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "headless_front_end.h"
#include "log/file_logging.h"
#include "services/keychain/platform_credential_store.h"
#include "services/keychain/security_tool_store.h"

namespace {

struct CommandLine {
    std::optional<std::string> security_tool;
    std::optional<std::string> auth_base_url;
};

// Each option at most once, each with its value; nothing else.
std::optional<CommandLine> parse_command_line(int argc, char** argv) {
    CommandLine parsed;
    for (int index = 1; index < argc; index += 2) {
        if (index + 1 == argc) return std::nullopt;
        const std::string_view flag = argv[index];
        std::optional<std::string>* value = nullptr;
        if (flag == "--security-tool") value = &parsed.security_tool;
        if (flag == "--auth-base-url") value = &parsed.auth_base_url;
        if (!value || *value) return std::nullopt;
        *value = argv[index + 1];
    }
    return parsed;
}

std::unique_ptr<corvane::CredentialStore> credential_store_for(const CommandLine& command_line) {
    if (command_line.security_tool) return std::make_unique<corvane::SecurityToolStore>(*command_line.security_tool);
    return corvane::make_platform_credential_store();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;

    const std::optional<CommandLine> command_line = parse_command_line(argc, argv);
    if (!command_line) {
        std::fprintf(stderr, "usage: corvane-headless [--security-tool PATH] [--auth-base-url URL]\n");
        return 2;
    }
    const std::unique_ptr<CredentialStore> credentials = credential_store_for(*command_line);

    if (auto started = log::start_file_logging(log::log_directory()); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }

    headless::OutputChannel output(stdout);
    headless::HeadlessAppHandle app(output);
    AppState initial_state = make_default_state();
    if (command_line->auth_base_url) initial_state.auth_base_url = *command_line->auth_base_url;
    Application application(app, *credentials, std::move(initial_state));

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        headless::handle_input_line(line, application, output);
    }

    application.finish();
    log::flush_file_logging();
    return 0;
}
