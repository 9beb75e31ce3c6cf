// corvane-headless: the core with no window, driven by JSON lines on standard
// input and answering with JSON lines on standard output.
#include <cstdio>
#include <iostream>
#include <string>

#include "headless_front_end.h"
#include "log/file_logging.h"

int main() {
    using namespace corvane;

    if (auto started = log::start_file_logging(log::log_directory()); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }

    headless::OutputChannel output(stdout);
    headless::HeadlessAppHandle app(output);
    Application application(app);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        headless::handle_input_line(line, application, output);
    }

    application.finish();
    log::flush_file_logging();
    return 0;
}
