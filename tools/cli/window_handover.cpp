#include "window_handover.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "exit_status.h"

namespace corvane::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWindowProgram = "corvane-window";

// The build folder keeps the two programs side by side; an installed
// corvane keeps the window program in the package's private folder
// (CORVANE_WINDOW_FOLDER_FROM_BIN, relative to this program's folder).
fs::path window_program() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return kWindowProgram;
    const fs::path beside = self.parent_path() / kWindowProgram;
    if (::access(beside.c_str(), X_OK) == 0) return beside;
    return (self.parent_path() / CORVANE_WINDOW_FOLDER_FROM_BIN / kWindowProgram).lexically_normal();
}

}  // namespace

int hand_over_to_window(char** argv) {
    const fs::path program = window_program();
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "corvane: cannot start the window (%s): %s\n", program.c_str(), std::strerror(errno));
    return kFailed;
}

}  // namespace corvane::cli
