// corvane-headless: the core with no window, driven by JSON lines on standard
// input and answering with JSON lines on standard output.
//
//   corvane-headless [--security-tool PATH]
//
// --security-tool keeps credentials through the `security`-tool backend with
// the executable at PATH instead of the desktop's Secret Service.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "headless_front_end.h"
#include "log/file_logging.h"
#include "services/keychain/secret_service_store.h"
#include "services/keychain/security_tool_store.h"

namespace {

std::unique_ptr<corvane::CredentialStore> credential_store_from(int argc, char** argv) {
    if (argc == 1) return std::make_unique<corvane::SecretServiceStore>();
    if (argc == 3 && std::string_view(argv[1]) == "--security-tool") {
        return std::make_unique<corvane::SecurityToolStore>(argv[2]);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;

    const std::unique_ptr<CredentialStore> credentials = credential_store_from(argc, argv);
    if (!credentials) {
        std::fprintf(stderr, "usage: corvane-headless [--security-tool PATH]\n");
        return 2;
    }

    if (auto started = log::start_file_logging(log::log_directory()); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }

    headless::OutputChannel output(stdout);
    headless::HeadlessAppHandle app(output);
    Application application(app, *credentials);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        headless::handle_input_line(line, application, output);
    }

    application.finish();
    log::flush_file_logging();
    return 0;
}
